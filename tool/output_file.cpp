/*
 * Settles whether a target may be written and puts finished bytes in its place. DecideOutput
 * answers the first question; a PendingOutput then either takes the bytes whole through WriteAll
 * or serves an OutputSink, which is opened, written piece by piece and finished. Commit comes last
 * in both cases, as finishing a sink does not commit. The sink holds a reference to its
 * PendingOutput and must not outlive it.
 */
#include "tool/output_file.h"

#include "tool/platform.h"

#include <atomic>
#include <cstdio>
#include <memory>

namespace tool {
namespace {

std::atomic<unsigned> nextTemporary{0};

// A hidden name in the target's own folder, so that the final rename stays
// within one file system; process and counter keep concurrent writers apart.
std::string TemporaryFor(const std::string& target) {
    size_t cut = target.size();
    while (cut > 0 && !platform::IsSeparator(target[cut - 1])) --cut;
    // In process 123 with the counter at 0, `out/a.png` gives `out/.a.png.partial-123-0`.
    return target.substr(0, cut) + "." + target.substr(cut) + ".partial-" + std::to_string(platform::ProcessId()) +
           "-" + std::to_string(nextTemporary.fetch_add(1));
}

}  // namespace

OutputDecision DecideOutput(const std::string& target, const OverwritePolicy& policy, std::string* reason) {
    if (target == "-") return OutputDecision::kWrite;
    const platform::FileKind kind = platform::KindOf(target);
    if (kind == platform::FileKind::kMissing) return OutputDecision::kWrite;
    // Tested before -n, so a folder is refused even where an existing file would be skipped.
    if (kind == platform::FileKind::kDirectory) {
        *reason = target + ": a folder is in the way";
        return OutputDecision::kRefuse;
    }
    if (policy.noClobber) return OutputDecision::kSkip;
    if (kind == platform::FileKind::kRegular && !policy.force && platform::IsReadOnly(target)) {
        *reason = target + ": the file is read-only (--force replaces it)";
        return OutputDecision::kRefuse;
    }
    return OutputDecision::kWrite;
}

PendingOutput::PendingOutput(std::string target) : target_(std::move(target)) {
    // Standard output is given the same kind as a device, so it counts as direct and gets no
    // temporary name.
    const platform::FileKind kind = target_ == "-" ? platform::FileKind::kOther : platform::KindOf(target_);
    direct_ = kind == platform::FileKind::kOther;
    if (!direct_) temporary_ = TemporaryFor(target_);
}

PendingOutput::~PendingOutput() {
    // This body runs before the members are destroyed, so the path is still registered while the
    // file is removed, and a forced exit in between can remove it too.
    if (!direct_ && !committed_) platform::RemoveFile(temporary_);
}

bool PendingOutput::Begin(std::string* error) {
    if (direct_ || registration_.Register(temporary_)) return true;
    *error = "interrupted";
    return false;
}

bool PendingOutput::WriteAll(const std::vector<uint8_t>& bytes, std::string* error) {
    if (target_ == "-") return platform::WriteStandardOutput(bytes, error);
    if (!direct_ && !Begin(error)) return false;
    return WriteFileBytes(direct_ ? target_ : temporary_, bytes, error, target_);
}

bool PendingOutput::Commit(std::string* error) {
    if (direct_) return true;
    if (!platform::MoveReplacing(temporary_, target_)) {
        *error = target_ + ": cannot move the finished file into place: " + platform::LastError();
        return false;
    }
    committed_ = true;
    // Released only after the move: an exit forced in between merely tries to remove a name that
    // is gone, whereas releasing first could leave the temporary file behind.
    registration_.Release();
    return true;
}

OutputSink::~OutputSink() {
    if (file_ != nullptr) std::fclose(file_);
}

bool OutputSink::Open(std::string* error) {
    // file_ stays null, which makes Write gather the bytes and Finish write them whole.
    if (output_.direct()) return true;
    if (!output_.Begin(error)) return false;
    file_ = platform::OpenFile(output_.temporaryPath(), "wb");
    if (file_ != nullptr) return true;
    *error = output_.target() + ": cannot create the file: " + platform::LastError();
    return false;
}

bool OutputSink::Write(const uint8_t* data, size_t size) {
    // Later writes are refused after a failure, which keeps the first reason for Finish to report.
    if (!failure_.empty()) return false;
    if (file_ == nullptr) {
        gathered_.insert(gathered_.end(), data, data + size);
        return true;
    }
    if (std::fwrite(data, 1, size, file_) == size) return true;
    failure_ = platform::LastError();
    return false;
}

bool OutputSink::Finish(std::string* error) {
    if (file_ == nullptr) return failure_.empty() && output_.WriteAll(gathered_, error);
    bool ok = failure_.empty();
    if (ok && std::fflush(file_) != 0) {
        ok = false;
        failure_ = platform::LastError();
    }
    // Closed even after a failure, so that the handle is released. Closing can itself fail, and
    // its reason counts only when nothing failed before.
    if (std::fclose(file_) != 0 && ok) {
        ok = false;
        failure_ = platform::LastError();
    }
    file_ = nullptr;
    if (!ok) *error = output_.target() + ": cannot write the file: " + failure_;
    return ok;
}

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error,
                    const std::string& shownAs) {
    const std::string& name = shownAs.empty() ? path : shownAs;
    std::FILE* file = platform::OpenFile(path, "wb");
    if (file == nullptr) {
        *error = name + ": cannot create the file: " + platform::LastError();
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
    // Taken before fclose, which may change the system's last error.
    std::string reason = ok ? std::string() : platform::LastError();
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        reason = platform::LastError();
    }
    if (!ok) *error = name + ": cannot write the file: " + reason;
    return ok;
}

}  // namespace tool
