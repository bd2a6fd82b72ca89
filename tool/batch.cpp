#include "tool/batch.h"

#include "refhost/ledger.h"
#include "tool/platform.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace tool {
namespace {


struct Shared {
    const std::vector<Job>* jobs;
    std::atomic<size_t> next{0};
    std::atomic<size_t> finished{0};
    std::atomic<size_t> failed{0};
    std::atomic<bool> allDone{false};
    std::vector<JobProgress> progress;
    refhost::SpinLock stderrLock;
    bool showProgress = false;
};

void DrawProgress(Shared& shared, bool final) {
    const size_t total = shared.jobs->size();
    double fraction = static_cast<double>(shared.finished.load());
    // Jobs still running count with the part of their rows already done.
    for (const JobProgress& job : shared.progress) {
        uint64_t all = job.total.load();
        if (all != 0) fraction += static_cast<double>(std::min(job.done.load(), all)) / static_cast<double>(all);
    }
    fraction = total == 0 ? 1.0 : std::min(1.0, fraction / static_cast<double>(total));
    if (final) fraction = 1.0;
    const int width = 30;
    int filled = static_cast<int>(fraction * width + 0.5);
    std::fprintf(stderr, "\r[%.*s%*s] %3d%% %zu/%zu", filled, "##############################", width - filled, "",
                 static_cast<int>(fraction * 100 + 0.5), shared.finished.load(), total);
    std::fflush(stderr);
}

void ClearProgress() { std::fprintf(stderr, "\r\033[K"); }

void WorkLoop(Shared& shared, Worker& worker) {
    for (;;) {
        size_t index = shared.next.fetch_add(1);
        if (index >= shared.jobs->size()) return;
        const Job& job = (*shared.jobs)[index];
        std::string error;
        JobProgress& progress = shared.progress[index];
        bool ok = worker.Run(job, progress, &error);
        progress.total.store(0);
        if (!ok) {
            shared.failed.fetch_add(1);
            std::lock_guard<refhost::SpinLock> guard(shared.stderrLock);
            if (shared.showProgress) ClearProgress();
            std::fprintf(stderr, "bmpcodec: %s: %s\n", job.input.c_str(), error.c_str());
        }
        shared.finished.fetch_add(1);
    }
}

}  // namespace

int RunBatch(const std::vector<Job>& jobs, const std::function<std::unique_ptr<Worker>()>& makeWorker,
             const BatchOptions& options) {
    Shared shared;
    shared.jobs = &jobs;
    shared.progress = std::vector<JobProgress>(jobs.size());
    shared.showProgress = options.progress && platform::StderrIsTerminal() && !jobs.empty();

    unsigned workers = options.workers != 0 ? options.workers : platform::ProcessorCount();
    workers = static_cast<unsigned>(std::max<size_t>(1, std::min<size_t>(workers, jobs.size())));
    std::atomic<unsigned> running{workers};

    // One more thread than workers draws the progress bar while they run.
    platform::RunThreads(workers + (shared.showProgress ? 1 : 0), [&](unsigned index) {
        if (index == workers) {
            while (running.load() != 0) {
                {
                    std::lock_guard<refhost::SpinLock> guard(shared.stderrLock);
                    DrawProgress(shared, false);
                }
                platform::SleepMilliseconds(100);
            }
            return;
        }
        std::unique_ptr<Worker> worker;
        std::string error;
        try {
            worker = makeWorker();
        } catch (const std::exception& e) {
            error = e.what();
        }
        if (worker) WorkLoop(shared, *worker);
        else if (index == 0) std::fprintf(stderr, "bmpcodec: %s\n", error.empty() ? "cannot start" : error.c_str());
        running.fetch_sub(1);
    });

    size_t failed = shared.failed.load() + (jobs.size() - std::min(jobs.size(), shared.finished.load()));
    if (shared.showProgress) {
        DrawProgress(shared, true);
        std::fprintf(stderr, "\n");
    }
    std::fprintf(stderr, "%zu of %zu file(s) %s", jobs.size() - failed, jobs.size(), options.verb);
    if (failed != 0) std::fprintf(stderr, ", %zu failed", failed);
    std::fprintf(stderr, "\n");
    return failed == 0 ? 0 : 1;
}

}  // namespace tool
