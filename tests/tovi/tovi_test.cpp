#include <gtest/gtest.h>

#include "test_runtime.h"
#include "tovi/tovi.h"

// The test runtime has started the kernel: both belong to the reset path.

TEST(ToviStart, InitAfterTheKernelStartedStopsTheSystem) {
    EXPECT_CRASH(tovi_init(), "tovi_check failed");
}

TEST(ToviStart, RunAfterTheKernelStartedStopsTheSystem) {
    EXPECT_CRASH(tovi_run(), "tovi_check failed");
}
