#pragma once

// The firmware runtime for tests: the test's main thread is a kernel task
// ("TestMain"), the Init thread scrubs finished threads, and log output goes
// to stderr, where death tests read the crash report.

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <string>

#include "tovi/core/log.h"

namespace test {

// Exit status of a crashed firmware process.
constexpr int kCrashExitStatus = 86;

// Collects everything written to the log while it lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string text() const;
    void clear();

private:
    static void on_output(const uint8_t* data, size_t size, void* context);

    mutable std::mutex lock_;
    std::string text_;
};

// Fails the current test when the firmware heap holds more or less than it
// did when the test started.
class HeapLeakCheck : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo& info) override;
    void OnTestEnd(const testing::TestInfo& info) override;

    size_t free_at_start_ = 0;
};

}  // namespace test

// Matches the crash report of a stop with `message`.
#define EXPECT_CRASH(statement, message) \
    EXPECT_EXIT(statement, testing::ExitedWithCode(test::kCrashExitStatus), message)
