// An output file that appears only when complete. A regular file (new or
// existing) is written to a temporary file beside it, which replaces it in
// one step on Commit; without a Commit the temporary file is removed, so a
// failed or interrupted conversion leaves no partial file and an existing
// target untouched. "-" is standard output, and an existing file that is
// not a regular one (a FIFO, a device) is written directly: both get the
// whole file at once, when it is complete.
#pragma once

#include "tool/image_writer.h"
#include "tool/interruption.h"

#include <cstdio>
#include <string>
#include <vector>

namespace tool {

// What to do with a target that may exist already.
struct OverwritePolicy {
    bool noClobber = false;  // -n: an existing target is left alone
    bool force = false;      // --force: a read-only target is replaced too
};
enum class OutputDecision { kWrite, kSkip, kRefuse };
// kSkip for an existing target under -n; kRefuse, with the reason, for a
// read-only one without --force.
OutputDecision DecideOutput(const std::string& target, const OverwritePolicy& policy, std::string* reason);

class PendingOutput {
public:
    explicit PendingOutput(std::string target);
    ~PendingOutput();
    PendingOutput(const PendingOutput&) = delete;
    PendingOutput& operator=(const PendingOutput&) = delete;

    const std::string& target() const { return target_; }
    // Written at once when complete, with WriteAll; otherwise through the
    // temporary file.
    bool direct() const { return direct_; }
    // Claims the temporary file's name; false when the run is being
    // interrupted. Needed before anything writes temporaryPath().
    bool Begin(std::string* error);
    const std::string& temporaryPath() const { return temporary_; }
    // The whole file: to the target when direct, else to the temporary file.
    bool WriteAll(const std::vector<uint8_t>& bytes, std::string* error);
    // Moves the finished temporary file over the target (nothing when direct).
    bool Commit(std::string* error);

private:
    std::string target_;
    std::string temporary_;
    bool direct_ = false;
    bool committed_ = false;
    interruption::Temporary registration_;
};

// The bytes of an output as a writer makes them: into the temporary file as
// they come, so that no whole copy of the file is held in memory; for a
// direct output, gathered and written whole by Finish.
class OutputSink : public ByteSink {
public:
    explicit OutputSink(PendingOutput& output) : output_(output) {}
    ~OutputSink() override;
    OutputSink(const OutputSink&) = delete;
    OutputSink& operator=(const OutputSink&) = delete;

    // Before the first Write: claims and creates the temporary file.
    bool Open(std::string* error);
    bool Write(const uint8_t* data, size_t size) override;
    // Every byte on its way: the file flushed and closed, or the gathered
    // bytes written. The reason of the first failure in *error.
    bool Finish(std::string* error);
    // Why a Write failed, in the target's words; empty while none has.
    std::string WriteFailure() const {
        return failure_.empty() ? failure_ : output_.target() + ": cannot write the file: " + failure_;
    }

private:
    PendingOutput& output_;
    std::FILE* file_ = nullptr;
    std::vector<uint8_t> gathered_;
    std::string failure_;  // the system's words for the first failed write
};

// Writes `bytes` as the whole of `path`; false with the system's reason,
// naming the file as `shownAs` (the target a temporary file stands for).
bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error,
                    const std::string& shownAs = std::string());

}  // namespace tool
