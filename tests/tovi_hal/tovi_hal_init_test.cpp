#include <gtest/gtest.h>

#include <string>

#include "test_runtime.h"
#include "tovi/core/log.h"
#include "tovi_hal.h"
#include "tovi_hal_version.h"

namespace {

std::string init_ok(const char* tag) {
    return std::string("[I][") + tag + "] \x1b[0mInit OK\r\n";
}

}  // namespace

TEST(ToviHalInit, EarlyStartReportsTheKernelGlueAndLeavesTheLogAtInfo) {
    test::LogCapture log;
    tovi_hal_init_early();
    EXPECT_NE(log.text().find(init_ok("ToviHalOs")), std::string::npos) << log.text();
    EXPECT_EQ(tovi_log_get_level(), ToviLogLevelInfo);
}

TEST(ToviHalInit, InitReportsItsModulesInOrder) {
    test::LogCapture log;
    tovi_hal_init();
    std::string text = log.text();
    size_t nvm = text.find(init_ok("ToviHalNvm"));
    size_t interrupt = text.find(init_ok("ToviHalInterrupt"));
    ASSERT_NE(nvm, std::string::npos) << text;
    ASSERT_NE(interrupt, std::string::npos) << text;
    EXPECT_LT(nvm, interrupt);
}

TEST(ToviHalVersion, IsTheBuildRecord) {
    EXPECT_EQ(tovi_hal_version_get_firmware_version(), version_get());
    EXPECT_EQ(tovi_hal_version_get_hw_target(), VERSION_TARGET_HOST);
}
