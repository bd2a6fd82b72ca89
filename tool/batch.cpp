/*
 * Runs a list of jobs on several threads that work on one Shared object. RunBatch fills it and
 * starts the threads; each makes its own Worker, and WorkLoop takes job indices from an atomic
 * counter until the list is used up or an interruption is requested. Slot i of progress and
 * results belongs to job i, so the thread that took index i writes there without a lock; the spin
 * lock keeps lines on standard error whole. When a bar is shown, one extra thread redraws it. Once
 * the threads have ended, RunBatch prints the summary and picks the exit status.
 */
#include "tool/batch.h"

#include "refhost/ledger.h"
#include "tool/interruption.h"
#include "tool/platform.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace tool {
namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Minutes and hours are cut, not rounded: 75.9 gives "1 min 15 s" and 3725 gives "1 h 02 min".
std::string Duration(double seconds) {
    char text[32];
    if (seconds < 60) std::snprintf(text, sizeof text, "%.1f s", seconds);
    else if (seconds < 3600) std::snprintf(text, sizeof text, "%d min %02d s", int(seconds) / 60, int(seconds) % 60);
    else std::snprintf(text, sizeof text, "%d h %02d min", int(seconds) / 3600, int(seconds) / 60 % 60);
    return text;
}

struct Shared {
    const std::vector<Job>* jobs;
    // Runs past the number of jobs at the end, since a worker that finds nothing left has still
    // added one.
    std::atomic<size_t> next{0};
    // Counts stored results, failed and skipped ones included.
    std::atomic<size_t> finished{0};
    // The atomics inside cannot be copied or moved, so the vector is made at its full size and
    // must not grow.
    std::vector<JobProgress> progress;
    std::vector<JobResult> results;
    refhost::SpinLock stderrLock;
    bool showProgress = false;
    Verbosity verbosity = Verbosity::kNormal;
    Clock::time_point start = Clock::now();
};

// "[#####-----]  45% 45/100  12.3 files/s  4 s left", cut to the terminal's
// width. It says 100 % only once every file is done.
void DrawProgress(Shared& shared) {
    const size_t total = shared.jobs->size();
    const size_t finished = shared.finished.load();
    double done = static_cast<double>(finished);
    // Jobs still running count with the part of their rows already done.
    for (const JobProgress& job : shared.progress) {
        uint64_t all = job.total.load();
        // A running job adds at most one: with 45 of 100 files finished and two jobs halfway, done
        // is 46.
        if (all != 0) done += static_cast<double>(std::min(job.done.load(), all)) / static_cast<double>(all);
    }
    double fraction = total == 0 ? 1.0 : std::min(1.0, done / static_cast<double>(total));
    int percent = static_cast<int>(fraction * 100);
    // The last job may have all its rows done before its result is stored; the cap keeps that
    // moment at 99.
    if (finished < total) percent = std::min(percent, 99);
    else fraction = 1.0;

    char text[128];
    int used = std::snprintf(text, sizeof text, " %3d%% %zu/%zu", percent, finished, total);
    const double elapsed = SecondsSince(shared.start);
    // No rate before the first finished file; this also keeps the divisions below away from zero.
    if (finished > 0 && elapsed > 0) {
        // With done at 46 of 100 after 4 s, the rate is 11.5 files/s and the 54 left take 4.7 s.
        const double rate = done / elapsed;
        used += std::snprintf(text + used, sizeof text - used, "  %.1f files/s", rate);
        if (finished < total)
            std::snprintf(text + used, sizeof text - used, "  %s left",
                          Duration((static_cast<double>(total) - done) / rate).c_str());
    }
    const int columns = platform::StderrColumns() - 1;  // the last column would wrap on some terminals
    // The 2 is for the brackets: 80 columns and a text of 47 characters leave 79 - 47 - 2 = 30
    // cells.
    const int room = columns - static_cast<int>(std::strlen(text)) - 2;
    std::string line = "\r";
    if (room >= 10) {
        const int width = std::min(room, 40);
        const int filled = static_cast<int>(fraction * width);
        // The fraction is at most 1, so filled cannot exceed width and the unsigned count of
        // dashes cannot wrap.
        line += "[" + std::string(static_cast<size_t>(filled), '#') + std::string(static_cast<size_t>(width - filled), '-') + "]";
    }
    line += text;
    // The leading carriage return takes no column, hence the one byte more on both sides.
    if (static_cast<int>(line.size()) - 1 > columns && columns > 0) line.resize(static_cast<size_t>(columns) + 1);
    // The escape sequence erases what a longer earlier line left to the right.
    std::fprintf(stderr, "%s\033[K", line.c_str());
    std::fflush(stderr);
}

void ClearProgress() { std::fprintf(stderr, "\r\033[K"); }

// Failures are printed at every verbosity, finished and skipped jobs only when verbose.
void Report(Shared& shared, const Job& job, const JobResult& result) {
    const bool failed = result.status == JobResult::Status::kFailed;
    if (!failed && shared.verbosity != Verbosity::kVerbose) return;
    std::lock_guard<refhost::SpinLock> guard(shared.stderrLock);
    // The bar is wiped so that the message starts on an empty line; the drawing thread puts it
    // back on its next round.
    if (shared.showProgress) ClearProgress();
    if (failed) {
        std::fprintf(stderr, "bmpcodec: %s: %s\n", job.input.c_str(), result.error.c_str());
    } else {
        std::string what = job.output.empty() ? job.input : job.input + " -> " + job.output;
        std::fprintf(stderr, "bmpcodec: %s: %s\n", what.c_str(),
                     result.status == JobResult::Status::kSkipped ? "skipped, the output exists" : result.detail.c_str());
    }
}

void WorkLoop(Shared& shared, Worker& worker) {
    for (;;) {
        if (interruption::Requested()) return;
        // The atomic add hands each index to one thread only.
        size_t index = shared.next.fetch_add(1);
        if (index >= shared.jobs->size()) return;
        const Job& job = (*shared.jobs)[index];
        JobProgress& progress = shared.progress[index];
        JobResult result = worker.Run(job, progress);
        // Must come before finished is raised: DrawProgress reads finished first, so a job counted
        // there no longer adds its rows as well.
        progress.total.store(0);
        // An interrupted job is neither done nor failed: the run says so once.
        if (result.status == JobResult::Status::kFailed && interruption::Requested()) return;
        // Report needs the result before the next line moves it away.
        Report(shared, job, result);
        shared.results[index] = std::move(result);
        shared.finished.fetch_add(1);
    }
}

// Reads the results without a lock, so it may run only after the workers have ended.
void PrintSummary(const Shared& shared, const BatchOptions& options, double elapsed) {
    size_t done = 0, skipped = 0, failed = 0;
    // Categories in their numeric order ("8-bit" before "24-bit").
    auto numeric = [](const std::string& a, const std::string& b) {
        const int x = std::atoi(a.c_str()), y = std::atoi(b.c_str());
        // Equal numbers fall back to the text; otherwise the map would merge two different
        // categories that start with the same number.
        return x != y ? x < y : a < b;
    };
    std::map<std::string, size_t, decltype(numeric)> categories(numeric);
    std::map<std::string, std::vector<std::string>> notes;
    for (size_t i = 0; i < shared.results.size(); ++i) {
        const JobResult& result = shared.results[i];
        if (result.status == JobResult::Status::kFailed) ++failed;
        else if (result.status == JobResult::Status::kSkipped) ++skipped;
        else ++done;
        if (result.status == JobResult::Status::kDone && !result.category.empty()) ++categories[result.category];
        // Keyed by the note's text, so a note shared by three files is printed once, as the first
        // file "and 2 more".
        if (!result.note.empty()) notes[result.note].push_back((*shared.jobs)[i].input);
    }
    for (const auto& note : notes) {
        std::string files = note.second.front();
        if (note.second.size() > 1) files += " and " + std::to_string(note.second.size() - 1) + " more";
        std::fprintf(stderr, "bmpcodec: %s: %s\n", files.c_str(), note.first.c_str());
    }
    // Notes are printed even in quiet mode; the totals are not.
    if (options.verbosity == Verbosity::kQuiet) return;
    const size_t total = shared.jobs->size();
    std::fprintf(stderr, "%zu of %zu file(s) %s in %s", done, total, options.verb, Duration(elapsed).c_str());
    if (!categories.empty()) {
        std::fprintf(stderr, " (");
        bool first = true;
        for (const auto& category : categories) {
            std::fprintf(stderr, "%s%s: %zu", first ? "" : ", ", category.first.c_str(), category.second);
            first = false;
        }
        std::fprintf(stderr, ")");
    }
    if (skipped != 0) std::fprintf(stderr, ", %zu skipped (the output exists)", skipped);
    if (failed != 0) std::fprintf(stderr, ", %zu failed", failed);
    std::fprintf(stderr, "\n");
}

}  // namespace

int RunBatch(const std::vector<Job>& jobs, const std::function<std::unique_ptr<Worker>()>& makeWorker,
             const BatchOptions& options) {
    Shared shared;
    shared.jobs = &jobs;
    shared.progress = std::vector<JobProgress>(jobs.size());
    // Each job starts as failed, so one that no worker ever took still makes the exit status 1.
    shared.results = std::vector<JobResult>(jobs.size(), JobResult::Failed("not converted"));
    shared.verbosity = options.verbosity;
    shared.showProgress = options.progress && options.verbosity != Verbosity::kQuiet && platform::StderrIsTerminal() &&
                          !jobs.empty();

    unsigned workers = options.workers != 0 ? options.workers : platform::ProcessorCount();
    // No more workers than jobs, but at least one: 16 workers for 3 jobs become 3, and an empty
    // list still starts one.
    workers = static_cast<unsigned>(std::max<size_t>(1, std::min<size_t>(workers, jobs.size())));
    std::atomic<unsigned> running{workers};
    // Set by the first worker that cannot start, so that the same message is not repeated by each
    // thread.
    std::atomic<bool> startFailed{false};

    // One more thread than workers draws the progress bar while they run.
    platform::RunThreads(workers + (shared.showProgress ? 1 : 0), [&](unsigned index) {
        // The workers have the indices below this one; the extra thread draws.
        if (index == workers) {
            // The bar at 100 % is drawn once, when the run has ended.
            while (running.load() != 0) {
                if (shared.finished.load() < jobs.size()) {
                    std::lock_guard<refhost::SpinLock> guard(shared.stderrLock);
                    DrawProgress(shared);
                }
                platform::SleepMilliseconds(100);
            }
            return;
        }
        std::unique_ptr<Worker> worker;
        std::string error;
        // An exception and a null pointer both count as a failed start; the remaining workers then
        // share out the whole list.
        try {
            worker = makeWorker();
        } catch (const std::exception& e) {
            error = e.what();
        }
        if (worker) {
            WorkLoop(shared, *worker);
        } else if (!startFailed.exchange(true)) {
            std::lock_guard<refhost::SpinLock> guard(shared.stderrLock);
            std::fprintf(stderr, "bmpcodec: %s\n", error.empty() ? "cannot start a worker" : error.c_str());
        }
        // Also reached after a failed start; without it the drawing thread would wait for zero
        // forever.
        running.fetch_sub(1);
    });

    const double elapsed = SecondsSince(shared.start);
    if (shared.showProgress) {
        // After an interruption the bar stays as last drawn, and the newline moves off it.
        if (!interruption::Requested()) DrawProgress(shared);
        std::fprintf(stderr, "\n");
    }
    // Comes before the summary, as jobs that were stopped still hold their initial failed result
    // and would be counted as failures.
    if (interruption::Requested()) {
        std::fprintf(stderr, "bmpcodec: interrupted after %zu of %zu file(s); no partial file is left\n",
                     shared.finished.load(), jobs.size());
        return platform::InterruptedStatus();
    }
    PrintSummary(shared, options, elapsed);
    const bool anyFailed = std::any_of(shared.results.begin(), shared.results.end(), [](const JobResult& r) {
        return r.status == JobResult::Status::kFailed;
    });
    return anyFailed ? 1 : 0;
}

}  // namespace tool
