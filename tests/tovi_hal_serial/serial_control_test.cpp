/*
 * Tests the serial control layer, which gives each port to the log, lends it to a user, or leaves
 * it free; results are observed through host::serial_status and a SerialPeer on the far end of the
 * wire. tovi_hal_serial_control_set_logging_config moves the log, with ToviHalSerialIdMax meaning
 * no port. acquire lends a port, and release either hands it back to the log or powers it down.
 * While the log is on Usart6, its lines also reach standard output, which StdoutCapture redirects
 * into a pipe to check.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host_serial.h"
#include "kernel_port.h"
#include "serial_test_support.h"
#include "test_runtime.h"
#include "tovi/core/log.h"

namespace {

using test::kPatience;
using namespace std::chrono_literals;

// Standard output goes into a pipe for the life of the object.
class StdoutCapture {
public:
    StdoutCapture() {
        // From the dup2 on, anything written to file descriptor 1 goes into the pipe; saved_ keeps
        // the real standard output for restore.
        EXPECT_EQ(pipe2(pipe_, O_CLOEXEC), 0);
        saved_ = dup(STDOUT_FILENO);
        dup2(pipe_[1], STDOUT_FILENO);
    }
    ~StdoutCapture() {
        // restore does nothing once saved_ is -1, so the destructor is harmless after finish; the
        // read end is closed only here.
        restore();
        close(pipe_[0]);
    }

    // Everything written so far; standard output is back afterwards.
    std::string finish() {
        // Every write end must be closed before reading; otherwise read would block on an empty
        // pipe instead of returning 0.
        restore();
        std::string text;
        char buffer[256];
        ssize_t got;
        // Reads until end of file, which comes once restore has closed every write end.
        while((got = read(pipe_[0], buffer, sizeof(buffer))) > 0)
            text.append(buffer, got);
        return text;
    }

private:
    void restore() {
        // Returning early keeps the descriptors from being closed twice.
        if(saved_ < 0) return;
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
        close(pipe_[1]);
        saved_ = -1;
    }

    int pipe_[2] = {-1, -1};
    int saved_ = -1;
};

std::string log_line(const std::string& message) {
    // Builds the exact line the log writes for an info message tagged Test, including its prefix
    // and CRLF ending, so tests can search for whole lines.
    return "[I][Test] \x1b[0m" + message + "\r\n";
}

// The log goes nowhere again at the end, which frees its handler.
class SerialLogging : public test::SerialTest {
protected:
    ~SerialLogging() override {
        // Max as the id means no log port, which releases whatever port the test gave the log.
        tovi_hal_serial_control_set_logging_config(ToviHalSerialIdMax, 230400);
    }
};

struct LoggingConfig {
    ToviHalSerialId id;
    uint32_t baud;
};

class SerialLoggingAccepts : public SerialLogging,
                             public testing::WithParamInterface<LoggingConfig> {};
class SerialLoggingStops : public SerialLogging,
                           public testing::WithParamInterface<LoggingConfig> {};

}  // namespace

TEST_F(SerialLogging, LinesReachTheLogPortsWireAtItsRate) {
    host::SerialPeer wire(ToviHalSerialIdUsart6);
    // Once this returns, the port is initialised at 230400 and owned by Log, so the peer can
    // expect formatted lines.
    tovi_hal_serial_control_set_logging_config(ToviHalSerialIdUsart6, 230400);
    host::SerialPortStatus status = host::serial_status(ToviHalSerialIdUsart6);
    EXPECT_TRUE(status.initialized);
    EXPECT_EQ(status.baud, 230400U);
    EXPECT_EQ(status.owner, host::SerialOwner::Log);

    TOVI_LOG_I("Test", "on the wire");
    // receive_until waits up to kPatience for the text; the find then reports what actually
    // arrived if it fails.
    std::string received = wire.receive_until(log_line("on the wire"), kPatience);
    EXPECT_NE(received.find(log_line("on the wire")), std::string::npos) << received;
}

// Only the line written while Usart6 had the log may appear in the capture; lines logged on Usart1
// or on no port must not.
TEST_F(SerialLogging, TheLogPortsOwnWireIsStandardOutput) {
    StdoutCapture stdout_capture;
    tovi_hal_serial_control_set_logging_config(ToviHalSerialIdUsart6, 230400);
    TOVI_LOG_I("Test", "while attached");
    tovi_hal_serial_control_set_logging_config(ToviHalSerialIdUsart1, 230400);
    TOVI_LOG_I("Test", "on another port");
    tovi_hal_serial_control_set_logging_config(ToviHalSerialIdMax, 230400);
    TOVI_LOG_I("Test", "on no port");
    std::string text = stdout_capture.finish();
    EXPECT_NE(text.find(log_line("while attached")), std::string::npos) << text;
    EXPECT_EQ(text.find("on another port"), std::string::npos) << text;
    EXPECT_EQ(text.find("on no port"), std::string::npos) << text;
}

// Moving the log leaves the old port uninitialised and Free, and the new port at the new baud.
TEST_F(SerialLogging, MovingTheLogPowersThePreviousPortDown) {
    tovi_hal_serial_control_set_logging_config(ToviHalSerialIdUart4, 115200);
    EXPECT_TRUE(host::serial_status(ToviHalSerialIdUart4).initialized);
    tovi_hal_serial_control_set_logging_config(ToviHalSerialIdUart5, 9600);
    EXPECT_FALSE(host::serial_status(ToviHalSerialIdUart4).initialized);
    EXPECT_EQ(host::serial_status(ToviHalSerialIdUart4).owner, host::SerialOwner::Free);
    EXPECT_EQ(host::serial_status(ToviHalSerialIdUart5).baud, 9600U);
}

TEST_F(SerialLogging, AcquiringTheLogPortStopsTheLogUntilItIsReleased) {
    host::SerialPeer wire(ToviHalSerialIdUsart6);
    tovi_hal_serial_control_set_logging_config(ToviHalSerialIdUsart6, 230400);
    TOVI_LOG_I("Test", "before");
    EXPECT_NE(wire.receive_until(log_line("before"), kPatience).find(log_line("before")),
              std::string::npos);

    // Acquiring the log's own port marks it Lent, and the log stops writing to it.
    ToviHalSerialHandle* handle = tovi_hal_serial_control_acquire(ToviHalSerialIdUsart6);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(host::serial_status(ToviHalSerialIdUsart6).owner, host::SerialOwner::Lent);
    TOVI_LOG_I("Test", "while lent");
    // The borrower has the line to itself.
    tovi_hal_serial_init(handle, 115200);
    const uint8_t own[] = "borrowed\n";
    // sizeof counts the terminating zero, hence the minus one; tx returns the number of bytes
    // sent.
    EXPECT_EQ(tovi_hal_serial_tx(handle, own, sizeof(own) - 1, 1000), sizeof(own) - 1);
    std::string while_lent = wire.receive_until("borrowed\n", kPatience);
    // The exact match proves the log line written during the loan never reached the wire.
    EXPECT_EQ(while_lent, "borrowed\n");

    // Release hands the port back to the log rather than freeing it, so later lines reach the wire
    // again.
    tovi_hal_serial_control_release(handle);
    EXPECT_EQ(host::serial_status(ToviHalSerialIdUsart6).owner, host::SerialOwner::Log);
    TOVI_LOG_I("Test", "after");
    std::string after = wire.receive_until(log_line("after"), kPatience);
    EXPECT_NE(after.find(log_line("after")), std::string::npos) << after;
    EXPECT_EQ(after.find("while lent"), std::string::npos) << after;
}

TEST_F(SerialLogging, ALentPortTakesTheLogOnceReleased) {
    host::SerialPeer wire(ToviHalSerialIdUart4);
    ToviHalSerialHandle* handle = tovi_hal_serial_control_acquire(ToviHalSerialIdUart4);
    ASSERT_NE(handle, nullptr);
    // The log cannot take a lent port yet, so the port stays uninitialised. Release then brings it
    // up at the baud given to the log.
    tovi_hal_serial_control_set_logging_config(ToviHalSerialIdUart4, 115200);
    EXPECT_FALSE(host::serial_status(ToviHalSerialIdUart4).initialized);
    tovi_hal_serial_control_release(handle);
    EXPECT_EQ(host::serial_status(ToviHalSerialIdUart4).baud, 115200U);
    TOVI_LOG_I("Test", "now here");
    EXPECT_NE(wire.receive_until(log_line("now here"), kPatience).find(log_line("now here")),
              std::string::npos);
}

// 9600 and 4000000 are the accepted ends of the baud range; with the Max id there is no port to
// inspect.
TEST_P(SerialLoggingAccepts, TheConfiguration) {
    tovi_hal_serial_control_set_logging_config(GetParam().id, GetParam().baud);
    if(GetParam().id != ToviHalSerialIdMax) {
        EXPECT_EQ(host::serial_status(GetParam().id).baud, GetParam().baud);
    }
}

INSTANTIATE_TEST_SUITE_P(Limits,
                         SerialLoggingAccepts,
                         testing::Values(LoggingConfig{ToviHalSerialIdUsart6, 230400},
                                         LoggingConfig{ToviHalSerialIdUsart6, 9600},
                                         LoggingConfig{ToviHalSerialIdUsart6, 4000000},
                                         LoggingConfig{ToviHalSerialIdUsart1, 115200},
                                         LoggingConfig{ToviHalSerialIdMax, 230400}));

// One below and one above the accepted baud range, and a cast id of 7, must all crash. The pattern
// accepts either the check failure or the invalid-id message.
TEST_P(SerialLoggingStops, TheSystem) {
    EXPECT_CRASH(tovi_hal_serial_control_set_logging_config(GetParam().id, GetParam().baud),
                 "tovi_check failed|Invalid serial id");
}

INSTANTIATE_TEST_SUITE_P(Limits,
                         SerialLoggingStops,
                         testing::Values(LoggingConfig{ToviHalSerialIdUsart6, 9599},
                                         LoggingConfig{ToviHalSerialIdUsart6, 4000001},
                                         LoggingConfig{static_cast<ToviHalSerialId>(7), 230400}));

class SerialLending : public test::SerialTest {};

// Lending is exclusive: a second acquire returns nullptr while the first handle is out, and after
// release the same handle comes back.
TEST_F(SerialLending, APortIsLentToOneUserAtATime) {
    ToviHalSerialHandle* first = tovi_hal_serial_control_acquire(ToviHalSerialIdUart4);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(tovi_hal_serial_get_id(first), ToviHalSerialIdUart4);
    EXPECT_EQ(tovi_hal_serial_control_acquire(ToviHalSerialIdUart4), nullptr);
    tovi_hal_serial_control_release(first);
    ToviHalSerialHandle* again = tovi_hal_serial_control_acquire(ToviHalSerialIdUart4);
    EXPECT_EQ(again, first);
    tovi_hal_serial_control_release(again);
}

// Release powers down even a port the borrower initialised, leaving it Free.
TEST_F(SerialLending, ReleasePowersThePortDown) {
    ToviHalSerialHandle* handle = tovi_hal_serial_control_acquire(ToviHalSerialIdUart5);
    ASSERT_NE(handle, nullptr);
    tovi_hal_serial_init(handle, 57600);
    EXPECT_TRUE(host::serial_status(ToviHalSerialIdUart5).initialized);
    tovi_hal_serial_control_release(handle);
    EXPECT_FALSE(host::serial_status(ToviHalSerialIdUart5).initialized);
    EXPECT_EQ(host::serial_status(ToviHalSerialIdUart5).owner, host::SerialOwner::Free);
}

TEST_F(SerialLending, ReleasingAPortThatIsNotLentStopsTheSystem) {
    // Releasing a handle that was never acquired must fail the driver's tovi_check. The
    // backslashes escape the brackets for the regex.
    EXPECT_CRASH(tovi_hal_serial_control_release(tovi_hal_serial_get_handle(ToviHalSerialIdUart4)),
                 "\\[SerialControlDriver\\] tovi_check failed");
}

TEST_F(SerialLending, AnIdOutsideTheTableStopsTheSystem) {
    const auto outside = static_cast<ToviHalSerialId>(ToviHalSerialIdMax);
    // ToviHalSerialIdMax is past the table for acquire and get_handle, and a null handle passed to
    // init gives the same message.
    EXPECT_CRASH(tovi_hal_serial_control_acquire(outside), "Invalid serial id");
    EXPECT_CRASH(tovi_hal_serial_get_handle(outside), "Invalid serial id");
    EXPECT_CRASH(tovi_hal_serial_init(nullptr, 115200), "Invalid serial id");
}

TEST_F(SerialLending, TheServiceThreadRunsAtPriority18) {
    // Eight spare entries leave room if the task count grows before the snapshot; resize keeps
    // only as many entries as the snapshot returns.
    std::vector<PortTaskStatus> tasks(port_task_count() + 8);
    tasks.resize(port_task_snapshot(tasks.data(), tasks.size(), nullptr));
    auto found = std::find_if(tasks.begin(), tasks.end(), [](const PortTaskStatus& task) {
        // The service thread is found by its name, the same SerialControlDriver that appears in
        // the release check's message.
        return std::string(task.name) == "SerialControlDriver";
    });
    ASSERT_NE(found, tasks.end());
    EXPECT_EQ(found->priority, 18);
}
