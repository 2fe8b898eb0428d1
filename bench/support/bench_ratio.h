#pragma once

// Benchmarks are read as ratios against a baseline measured in the same run.
// A file registers its ratios next to its benchmarks; the benchmark main
// prints them after the run.

#include <string>
#include <vector>

namespace bench {

struct Ratio {
    std::string group;     // heading the ratio is printed under
    std::string what;      // what the ratio measures
    std::string name;      // benchmark measured
    std::string baseline;  // benchmark it is divided by
};

std::vector<Ratio>& ratios();

struct RatioRegistration {
    RatioRegistration(const char* group, const char* what, const char* name, const char* baseline) {
        ratios().push_back({group, what, name, baseline});
    }
};

}  // namespace bench

#define ORVO_BENCH_CONCAT_(a, b) a##b
#define ORVO_BENCH_CONCAT(a, b) ORVO_BENCH_CONCAT_(a, b)
#define ORVO_BENCH_RATIO(group, what, name, baseline)                                \
    static const bench::RatioRegistration ORVO_BENCH_CONCAT(bench_ratio_, __LINE__)( \
        group, what, #name, #baseline)
