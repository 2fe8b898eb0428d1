// The benchmarks' main: starts the firmware runtime (the main thread is a
// kernel task, as in the tests), runs the benchmarks and prints the ratios.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "bench_ratio.h"
#include "runtime_start.h"
#include "tovi/core/log.h"

namespace bench {

std::vector<Ratio>& ratios() {
    static std::vector<Ratio> list;
    return list;
}

}  // namespace bench

namespace {

void discard(const uint8_t* data, size_t size, void*) {
    benchmark::DoNotOptimize(data + size);
}

// Keeps the wall-clock time per iteration of every run: the request
// benchmarks spend their time waiting for other threads.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for(const Run& run : runs) {
            if(run.run_type == Run::RT_Iteration && run.iterations > 0) {
                nanoseconds_[run.run_name.function_name] =
                    run.GetAdjustedRealTime() * 1e9 /
                    benchmark::GetTimeUnitMultiplier(run.time_unit);
            }
        }
    }

    void print_ratios() {
        std::string group;
        for(const bench::Ratio& ratio : bench::ratios()) {
            auto measured = nanoseconds_.find(ratio.name);
            auto baseline = nanoseconds_.find(ratio.baseline);
            if(measured == nanoseconds_.end() || baseline == nanoseconds_.end()) continue;
            if(ratio.group != group) {
                group = ratio.group;
                printf("\n%s\n", group.c_str());
            }
            printf("  ratio %-46s %6.2f  (%.1f ns / %.1f ns)\n", ratio.what.c_str(),
                   measured->second / baseline->second, measured->second, baseline->second);
        }
    }

private:
    std::map<std::string, double> nanoseconds_;
};

}  // namespace

int main(int argc, char** argv) {
    test::start_firmware_runtime("Bench", {discard, nullptr});

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios();
    benchmark::Shutdown();
    return 0;
}
