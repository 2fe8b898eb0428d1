/*
 * Checks where log lines go and which logging settings the serial control layer accepts.
 * StdoutCapture swaps standard output for a pipe so a test can read what was logged. The chosen
 * port decides whether lines reach standard output. Baud and port limits are probed from both
 * sides: values just outside them stop the system.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "test_runtime.h"
#include "tovi/core/log.h"
#include "tovi_hal_serial_control.h"

namespace {

// Standard output goes into a pipe for the life of the object.
class StdoutCapture {
public:
    StdoutCapture() {
        // O_CLOEXEC keeps the pipe out of programs started later; saved_ keeps the real standard
        // output for restore.
        EXPECT_EQ(pipe2(pipe_, O_CLOEXEC), 0);
        saved_ = dup(STDOUT_FILENO);
        dup2(pipe_[1], STDOUT_FILENO);
    }
    ~StdoutCapture() {
        // restore does nothing after finish has run, so each descriptor is closed once.
        restore();
        close(pipe_[0]);
    }

    // Everything written so far; standard output is back afterwards.
    std::string finish() {
        // Closing the write end first lets read return zero once the pipe is drained; with it
        // open, the loop would wait forever.
        restore();
        std::string text;
        char buffer[256];
        ssize_t got;
        while((got = read(pipe_[0], buffer, sizeof(buffer))) > 0)
            text.append(buffer, got);
        return text;
    }

private:
    void restore() {
        if(saved_ < 0) return;
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
        close(pipe_[1]);
        saved_ = -1;
    }

    int pipe_[2] = {-1, -1};
    int saved_ = -1;
};

struct LoggingConfig {
    ToviHalSerialId id;
    uint32_t baud;
};

class SerialLoggingAccepts : public testing::TestWithParam<LoggingConfig> {};
class SerialLoggingStops : public testing::TestWithParam<LoggingConfig> {};

}  // namespace

TEST(SerialLogging, LinesReachStandardOutputOnlyWhileOnTheLogPort) {
    StdoutCapture stdout_capture;
    // Only Usart6 sends lines here. Switching to Usart1, then to ToviHalSerialIdMax for no port,
    // silences each later line.
    tovi_hal_serial_control_set_logging_config(ToviHalSerialIdUsart6, 230400);
    TOVI_LOG_I("Test", "while attached");
    tovi_hal_serial_control_set_logging_config(ToviHalSerialIdUsart1, 230400);
    TOVI_LOG_I("Test", "on another port");
    tovi_hal_serial_control_set_logging_config(ToviHalSerialIdMax, 230400);
    TOVI_LOG_I("Test", "on no port");
    std::string text = stdout_capture.finish();
    EXPECT_NE(text.find("[I][Test] \x1b[0mwhile attached\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("on another port"), std::string::npos) << text;
    EXPECT_EQ(text.find("on no port"), std::string::npos) << text;
}

TEST_P(SerialLoggingAccepts, TheConfiguration) {
    tovi_hal_serial_control_set_logging_config(GetParam().id, GetParam().baud);
    // Back to no port, so lines from later tests stay off standard output.
    tovi_hal_serial_control_set_logging_config(ToviHalSerialIdMax, 230400);
}

INSTANTIATE_TEST_SUITE_P(Limits,
                         SerialLoggingAccepts,
                         testing::Values(LoggingConfig{ToviHalSerialIdUsart6, 230400},
                                         LoggingConfig{ToviHalSerialIdUsart6, 9600},
                                         LoggingConfig{ToviHalSerialIdUsart6, 4000000},
                                         LoggingConfig{ToviHalSerialIdUsart1, 115200},
                                         LoggingConfig{ToviHalSerialIdMax, 230400}));

TEST_P(SerialLoggingStops, TheSystem) {
    EXPECT_CRASH(tovi_hal_serial_control_set_logging_config(GetParam().id, GetParam().baud),
                 "tovi_check failed");
}

// 9599 and 4000001 sit just outside the accepted 9600 to 4000000; the last entry is an id cast
// from a bare number.
INSTANTIATE_TEST_SUITE_P(Limits,
                         SerialLoggingStops,
                         testing::Values(LoggingConfig{ToviHalSerialIdUsart6, 9599},
                                         LoggingConfig{ToviHalSerialIdUsart6, 4000001},
                                         LoggingConfig{static_cast<ToviHalSerialId>(7), 230400}));
