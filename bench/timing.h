// Timing of contenders that take turns: each run times every contender once,
// in a fixed order, so that a slow spell of the shared machine hits them all
// alike; the figure of each is the median of its runs.
#pragma once

#include <functional>
#include <string>
#include <vector>

// The measured call, by a name that callgrind's --toggle-collect can find.
extern "C" bool bench_measured_run(const std::function<bool()>* run);

namespace bench {

struct Contender {
    std::string name;            // a column of the table, and the --single name
    std::function<bool()> run;   // one decode or encode; false when it failed
};

// Seconds of one call of each contender (a sample is `repeats` calls in a
// row, for images too small to time alone), medians of `runs` samples; -1 for
// a contender that failed.
std::vector<double> MedianSeconds(const std::vector<Contender>& contenders, int runs, int repeats);

// Calls in a row that make a sample of `pixels` pixels last long enough to
// time: about 20 ms of work at a few hundred megapixels a second.
int RepeatsFor(double pixels);

}  // namespace bench
