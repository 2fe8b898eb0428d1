// The C library assertion is under test, whatever the build type.
#undef NDEBUG

#include <gtest/gtest.h>

#include <cassert>
#include <thread>

#include "host_kernel.h"
#include "test_runtime.h"
#include "tovi/core/check.h"
#include "tovi/core/thread.h"

namespace {

// The whole report of a crash in the test's main thread, line by line.
const char* const kThreadReport =
    "\r\n\x1b\\[0;31m\\[CRASH\\]\\[TestMain\\] Something broke"
    "\r\n\tr0 : [0-9a-f]+\r\n\tr1 : [0-9a-f]+\r\n\tr2 : [0-9a-f]+\r\n\tr3 : [0-9a-f]+"
    "\r\n\tr4 : [0-9a-f]+\r\n\tr5 : [0-9a-f]+\r\n\tr6 : [0-9a-f]+\r\n\tr7 : [0-9a-f]+"
    "\r\n\tr8 : [0-9a-f]+\r\n\tr9 : [0-9a-f]+\r\n\tr10 : [0-9a-f]+\r\n\tr11 : [0-9a-f]+"
    "\r\n\tlr : [0-9a-f]+"
    "\r\n\tstack watermark: [0-9]+"
    "\r\n\t     heap total: 2455464"
    "\r\n\t      heap free: [0-9]+"
    "\r\n\t heap watermark: [0-9]+\r\n\n"
    "No additional crash handler defined.\r\n"
    "\r\nSystem halted. Connect debugger for more info\r\n"
    "\x1b\\[0m\r\n$";

struct CodeCase {
    const char* name;
    void (*crash)();
    const char* message;
};

class CrashMessage : public testing::TestWithParam<CodeCase> {};

}  // namespace

TEST(CheckDeathTest, CrashWritesTheWholeReportAndHalts) {
    // The pattern ends with $, so the report must match in full: a missing or extra line fails the
    // test.
    EXPECT_CRASH(tovi_crash("Something broke"), kThreadReport);
}

TEST(CheckDeathTest, CrashInAnInterruptNamesItAndHasNoStackLine) {
    // Interrupt 3 is reported by name and 77 by its number. In the pattern the lr line is followed
    // directly by the heap total, so interrupt reports have no stack watermark line.
    EXPECT_CRASH(
        {
            std::thread isr([] {
                HostIsrScope scope(3);
                tovi_crash("in handler");
            });
            isr.join();
        },
        "\\[CRASH\\]\\[ISR HardFault\\] in handler\r\n.*\tlr : [0-9a-f]+\r\n\t     heap total");
    EXPECT_CRASH(
        {
            HostIsrScope scope(77);
            tovi_crash("unnamed");
        },
        "\\[CRASH\\]\\[ISR 77\\] unnamed");
}

TEST(CheckDeathTest, CrashInAThreadNamesTheThread) {
    EXPECT_CRASH(
        {
            ToviThread* thread = tovi_thread_alloc_ex(
                "Crasher", 1024,
                [](void*) -> int32_t {
                    // The report does not show the failing expression, only "tovi_check failed"
                    // after the thread's name.
                    tovi_check(1 + 1 == 3);
                    return 0;
                },
                nullptr);
            tovi_thread_start(thread);
            tovi_thread_join(thread);
        },
        "\\[CRASH\\]\\[Crasher\\] tovi_check failed\r\n");
}

TEST_P(CrashMessage, CodesAndAssertionsBecomeTheirTexts) {
    // Each case's pattern starts at the bracket that closes the context, so it matches whichever
    // context crashes.
    EXPECT_CRASH(GetParam().crash(), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    DeathTest,
    CrashMessage,
    testing::Values(CodeCase{"Check", [] { tovi_check(false); }, "\\] tovi_check failed\r\n"},
                    CodeCase{"Assert", [] { tovi_assert(false); }, "\\] tovi_assert failed\r\n"},
                    CodeCase{"Fatal", [] { tovi_crash(nullptr); }, "\\] Fatal Error\r\n"},
                    CodeCase{"LibraryAssert",
                             [] {
                                 // volatile makes the comparison run when the lambda runs, so the
                                 // assertion fails then.
                                 volatile int answer = 41;
                                 // NDEBUG is undefined at the top, so this assert is active, and
                                 // its expression text becomes the crash message.
                                 assert(answer == 42);
                             },
                             "\\] answer == 42\r\n"}),
    [](const testing::TestParamInfo<CodeCase>& info) { return info.param.name; });
