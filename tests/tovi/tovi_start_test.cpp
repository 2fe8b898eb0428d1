// The reset path before the kernel runs. Every case runs in a fresh child
// process: the runtime can be started once per process only.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "host_kernel.h"
#include "kernel_port.h"
#include "tovi/core/log.h"
#include "tovi/tovi.h"

namespace {

constexpr int kCrashExitStatus = HOST_CRASH_EXIT_STATUS;

void write_stderr(const uint8_t* data, size_t size, void*) {
    (void)!write(STDERR_FILENO, data, size);
}

// A context the reset path must refuse.
struct BadContext {
    const char* name;
    std::function<void(const std::function<void()>&)> run_inside;
};

const BadContext kBadContexts[] = {
    {"InterruptContext",
     [](const std::function<void()>& call) {
         HostIsrScope isr(3);
         call();
     }},
    {"InterruptsMasked",
     [](const std::function<void()>& call) {
         port_irq_mask();
         call();
     }},
};

class ToviStartOutsideTheResetPath : public testing::TestWithParam<BadContext> {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

}  // namespace

TEST(ToviStartBeforeTheKernel, InitReturnsAndTheLogWorks) {
    EXPECT_EXIT(
        {
            tovi_init();
            tovi_log_add_handler({write_stderr, nullptr});
            TOVI_LOG_I("Test", "initialised");
            exit(0);
        },
        testing::ExitedWithCode(0), "\\[I\\]\\[Test\\] .*initialised");
}

TEST_P(ToviStartOutsideTheResetPath, InitStopsTheSystem) {
    // Nothing reaches an output this early; the exit status tells the stop.
    EXPECT_EXIT(GetParam().run_inside([] { tovi_init(); }),
                testing::ExitedWithCode(kCrashExitStatus), "");
}

TEST_P(ToviStartOutsideTheResetPath, RunStopsTheSystem) {
    EXPECT_EXIT(
        {
            tovi_init();
            tovi_log_add_handler({write_stderr, nullptr});
            GetParam().run_inside([] { tovi_run(); });
        },
        testing::ExitedWithCode(kCrashExitStatus), "tovi_check failed");
}

INSTANTIATE_TEST_SUITE_P(Contexts,
                         ToviStartOutsideTheResetPath,
                         testing::ValuesIn(kBadContexts),
                         [](const testing::TestParamInfo<BadContext>& info) {
                             return std::string(info.param.name);
                         });
