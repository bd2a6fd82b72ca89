/*
 * Times contenders in rounds, one sample of each a round, and reduces the samples to medians. One
 * failed call drops a contender from later rounds.
 */
#include "bench/timing.h"

#include <algorithm>
#include <chrono>

extern "C" __attribute__((noinline)) bool bench_measured_run(const std::function<bool()>* run) { return (*run)(); }

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    // With an even count the upper middle: v[2] of 4 samples.
    return v.empty() ? -1 : v[v.size() / 2];
}

}  // namespace

std::vector<double> MedianSeconds(const std::vector<Contender>& contenders, int runs, int repeats) {
    std::vector<std::vector<double>> samples(contenders.size());
    std::vector<bool> failed(contenders.size(), false);
    for (int r = 0; r < runs; ++r) {
        for (size_t i = 0; i < contenders.size(); ++i) {
            if (failed[i]) continue;
            const Clock::time_point start = Clock::now();
            for (int k = 0; k < repeats && !failed[i]; ++k) failed[i] = !bench_measured_run(&contenders[i].run);
            // A sample cut short by a failure is stored too, but never reaches a median.
            samples[i].push_back(std::chrono::duration<double>(Clock::now() - start).count() / repeats);
        }
    }
    std::vector<double> medians;
    for (size_t i = 0; i < contenders.size(); ++i) medians.push_back(failed[i] ? -1 : Median(samples[i]));
    return medians;
}

// Truncated: 640 x 480 gives 26 calls; above 4e6 pixels it is 1.
int RepeatsFor(double pixels) { return std::max(1, static_cast<int>(8e6 / pixels)); }

}  // namespace bench
