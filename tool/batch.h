// Runs one conversion per input file on several workers, each with its own
// state (its own module instance), shows a progress bar on an interactive
// terminal, reports each failure in one line and a summary at the end.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tool {

struct Job {
    std::string input;
    std::string output;  // empty for jobs that write nothing (info)
};

// Progress within one job, for large images: a worker sets done and total.
struct JobProgress {
    std::atomic<uint64_t> done{0};
    std::atomic<uint64_t> total{0};
};

struct JobResult {
    enum class Status { kDone, kSkipped, kFailed };
    Status status = Status::kDone;
    std::string error;     // kFailed: why, in plain words
    std::string detail;    // what was done, for -v ("8-bit, exact palette of 16 colours")
    std::string category;  // counted in the summary ("8-bit")
    std::string note;      // said once for the whole run, with the files it concerns

    static JobResult Failed(std::string why) {
        JobResult result;
        result.status = Status::kFailed;
        result.error = std::move(why);
        return result;
    }
};

// Per-worker state made once for each worker thread.
class Worker {
public:
    virtual ~Worker() = default;
    virtual JobResult Run(const Job& job, JobProgress& progress) = 0;
};

enum class Verbosity { kQuiet, kNormal, kVerbose };

struct BatchOptions {
    unsigned workers = 0;      // 0: one per processor
    bool progress = true;      // shown only when standard error is a terminal
    Verbosity verbosity = Verbosity::kNormal;
    const char* verb = "converted";
};

// Runs every job; the exit status is 0 only when all of them succeeded (or
// were skipped), 1 when any failed, the interrupted status when the user
// stopped the run.
int RunBatch(const std::vector<Job>& jobs, const std::function<std::unique_ptr<Worker>()>& makeWorker,
             const BatchOptions& options);

}  // namespace tool
