// Runs one conversion per input file on several workers, each with its own
// state (its own module instance), shows a progress bar on an interactive
// terminal, reports each failure in one line and a summary at the end.
#pragma once

#include <atomic>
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

// Per-worker state made once for each worker thread.
class Worker {
public:
    virtual ~Worker() = default;
    // Does one job; false with a reason in plain words when it failed.
    virtual bool Run(const Job& job, JobProgress& progress, std::string* error) = 0;
};

struct BatchOptions {
    unsigned workers = 0;      // 0: one per processor
    bool progress = true;      // shown only when standard error is a terminal
    const char* verb = "converted";
};

// Runs every job; the exit status is 0 only when all of them succeeded.
int RunBatch(const std::vector<Job>& jobs, const std::function<std::unique_ptr<Worker>()>& makeWorker,
             const BatchOptions& options);

}  // namespace tool
