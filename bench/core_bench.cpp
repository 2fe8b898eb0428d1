// The cost of a log line and of ToviString's formatted printing, against
// glibc's snprintf into a std::string formatting the same text.

#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "bench_ratio.h"
#include "print/print.h"
#include "tovi/core/log.h"
#include "tovi/core/string.h"
#include "tovi/core/thread.h"

// The firmware's snprintf is wrapped to its own formatter; the baseline is
// the C library's.
extern "C" int __real_vsnprintf(char* buffer, size_t size, const char* format, va_list args);

namespace {

// Formats in two passes through glibc: the first call, with a null buffer and size 0, only returns
// the length of the text without its terminator, the string is sized to that, and the second call
// writes into it with one byte more so the terminator fits after the last character.
std::string host_sprintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    // The first call uses up `args`, so the second pass needs its own copy of the list.
    va_copy(again, args);
    std::string text;
    text.resize(static_cast<size_t>(__real_vsnprintf(nullptr, 0, format, args)));
    __real_vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    va_end(args);
    return text;
}

// Every benchmark formats this text with the same four arguments, so each ratio compares the same
// output.
constexpr const char* kFormat = "Interval %lu of %d: %s, %lu s left";

// The baseline builds a new std::string each iteration, so it pays for one allocation as well as
// the formatting.
void BM_SnprintfStdString(benchmark::State& state) {
    unsigned long i = 0;
    for(auto _ : state) {
        std::string text = host_sprintf(kFormat, i++, 4, "Work", 1500ul);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_SnprintfStdString);

constexpr const char* kAgainstString =
    "Against glibc snprintf into a std::string (goal: 2.00 or less):";
ORVO_BENCH_RATIO(kAgainstString,
                 "tovi_string_printf (reused string)",
                 BM_ToviStringPrintf,
                 BM_SnprintfStdString);
ORVO_BENCH_RATIO(kAgainstString,
                 "tovi_string_alloc_printf + free",
                 BM_ToviStringAllocPrintf,
                 BM_SnprintfStdString);
ORVO_BENCH_RATIO(kAgainstString, "log line (one handler)", BM_LogLine, BM_SnprintfStdString);
ORVO_BENCH_RATIO("The formatter alone, against glibc snprintf into a buffer:",
                 "print_snprintf",
                 BM_PrintSnprintf,
                 BM_GlibcSnprintf);

// One string is reused across iterations, so this times the formatting into storage that is
// already there.
void BM_ToviStringPrintf(benchmark::State& state) {
    unsigned long i = 0;
    ToviString* text = tovi_string_alloc();
    for(auto _ : state) {
        tovi_string_printf(text, kFormat, i++, 4, "Work", 1500ul);
        benchmark::DoNotOptimize(tovi_string_get_cstr(text));
    }
    tovi_string_free(text);
}
BENCHMARK(BM_ToviStringPrintf);

// Allocates and frees a string each iteration, which matches the baseline's one new std::string
// per call.
void BM_ToviStringAllocPrintf(benchmark::State& state) {
    unsigned long i = 0;
    for(auto _ : state) {
        ToviString* text = tovi_string_alloc_printf(kFormat, i++, 4, "Work", 1500ul);
        benchmark::DoNotOptimize(tovi_string_get_cstr(text));
        tovi_string_free(text);
    }
}
BENCHMARK(BM_ToviStringAllocPrintf);

void BM_LogLine(benchmark::State& state) {
    unsigned long i = 0;
    for(auto _ : state) {
        tovi_log_print_format(ToviLogLevelInfo, "OrvoTimer", kFormat, i++, 4, "Work", 1500ul);
    }
}
BENCHMARK(BM_LogLine);

// The text is about 40 characters, so the 96-byte buffer always holds it without cutting it short.
void BM_PrintSnprintf(benchmark::State& state) {
    char buffer[96];
    unsigned long i = 0;
    for(auto _ : state) {
        print_snprintf(buffer, sizeof(buffer), kFormat, i++, 4, "Work", 1500ul);
        benchmark::DoNotOptimize(buffer);
    }
}
BENCHMARK(BM_PrintSnprintf);

void BM_GlibcSnprintf(benchmark::State& state) {
    char buffer[96];
    unsigned long i = 0;
    // A variadic lambda turns the arguments into a va_list, so the C library's formatter is called
    // directly and the firmware's wrapped snprintf is bypassed.
    auto call = [&](const char* format, ...) {
        va_list args;
        va_start(args, format);
        __real_vsnprintf(buffer, sizeof(buffer), format, args);
        va_end(args);
    };
    for(auto _ : state) {
        call(kFormat, i++, 4, "Work", 1500ul);
        benchmark::DoNotOptimize(buffer);
    }
}
BENCHMARK(BM_GlibcSnprintf);

}  // namespace
