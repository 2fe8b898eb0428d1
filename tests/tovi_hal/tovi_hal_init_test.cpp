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

// The early start makes the bus locks, which live for good: it runs once,
// before the suite's heap accounting starts.
class ToviHalInitEarly : public testing::Test {
protected:
    static void SetUpTestSuite() {
        test::LogCapture log;
        tovi_hal_init_early();
        early_log_ = new std::string(log.text());
    }

    static const std::string* early_log_;
};

const std::string* ToviHalInitEarly::early_log_ = nullptr;

TEST_F(ToviHalInitEarly, ReportsTheKernelGlueAndLeavesTheLogAtInfo) {
    EXPECT_NE(early_log_->find(init_ok("ToviHalOs")), std::string::npos) << *early_log_;
    EXPECT_EQ(tovi_log_get_level(), ToviLogLevelInfo);
}

// The bring-up starts service threads that live for good: it runs once,
// before the suite's heap accounting starts.
class ToviHalInit : public testing::Test {
protected:
    static void SetUpTestSuite() {
        test::LogCapture log;
        tovi_hal_init();
        init_log_ = new std::string(log.text());
    }

    static const std::string* init_log_;
};

const std::string* ToviHalInit::init_log_ = nullptr;

TEST_F(ToviHalInit, ReportsItsModulesInOrder) {
    const std::string& text = *init_log_;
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
