/*
 * Tests the simulated serial port layer against host-side counterparts: a SerialPeer at the other
 * end of the line, or a child process attached with serial_attach_process. Each test borrows a
 * port with LentPort, initialises it at a rate and records its callbacks with Reception, which
 * gathers received bytes, idle and transmit-complete events, and whether they came in interrupt
 * context. The suites cover interrupt and circular DMA reception, RTS/CTS flow control, pacing to
 * the configured line rate, timeouts, suspend and resume, auto-baud, and checks that stop the
 * system on misuse. SerialLineTime checks the line-time arithmetic without a port.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "host_interrupt.h"
#include "host_serial.h"
#include "serial_port.h"
#include "serial_test_support.h"
#include "test_runtime.h"

namespace {

using test::kPatience;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string pattern(size_t size) {
    std::string bytes(size, '\0');
    for(size_t i = 0; i < size; i++)
        bytes[i] = static_cast<char>('A' + (i * 7) % 26);
    return bytes;
}

size_t send_text(ToviHalSerialHandle* handle, const std::string& text, uint32_t timeout_ms) {
    // Returns how many bytes actually went out, which is fewer than text.size() when the timeout
    // cuts the transmission short.
    return tovi_hal_serial_tx(handle, reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                              timeout_ms);
}

// Line time of `bytes` characters at 8N1.
std::chrono::duration<double> line_time(size_t bytes, uint32_t baud) {
    // A start bit, eight data bits and a stop bit make ten bits per character: 100 bytes at 2400
    // baud take 1000 / 2400 ≈ 0.417 s.
    return std::chrono::duration<double>(bytes * 10.0 / baud);
}

class SerialPort : public test::SerialTest {};

}  // namespace

TEST_F(SerialPort, AChildProcessEchoesBytesBackIntoTheReceiveInterrupt) {
    test::LentPort port(ToviHalSerialIdUsart3);
    ASSERT_GT(host::serial_attach_process(ToviHalSerialIdUsart3, {"cat"}), 0);
    tovi_hal_serial_init(port.handle(), 115200);
    test::Reception reception(port.handle());
    reception.start_interrupt();

    const std::string text = "round trip through cat\r\n";
    EXPECT_EQ(send_text(port.handle(), text, 1000), text.size());
    EXPECT_TRUE(reception.wait_for_size(text.size())) << reception.bytes();
    EXPECT_EQ(reception.bytes(), text);
    EXPECT_TRUE(reception.all_in_interrupt());
    // Callbacks must arrive under USART3's own exception number, not just in some interrupt.
    EXPECT_EQ(reception.interrupt_number(),
              host::interrupt_exception_number(ToviHalInterruptIdUsart3));
    EXPECT_TRUE(reception.wait_for_idle());
    // The process is detached before LentPort gives the port back.
    host::serial_detach(ToviHalSerialIdUsart3);
}

TEST_F(SerialPort, CircularDmaReceptionWrapsAndReportsTheIdleLine) {
    test::LentPort port(ToviHalSerialIdUart4);
    host::SerialPeer peer(ToviHalSerialIdUart4);
    tovi_hal_serial_init(port.handle(), 115200);
    test::Reception reception(port.handle());
    reception.start_dma(16);

    const std::string sent = pattern(24);
    EXPECT_EQ(peer.send(sent, kPatience), sent.size());
    EXPECT_TRUE(reception.wait_for_size(sent.size())) << reception.bytes();
    EXPECT_EQ(reception.bytes(), sent);
    // 24 bytes through a 16-byte ring wrap once, leaving the write position at 24 % 16 = 8.
    EXPECT_EQ(tovi_hal_serial_dma_rx_get_position(port.handle()), 24U % 16U);
    EXPECT_TRUE(reception.wait_for_idle());
    EXPECT_TRUE(reception.all_in_interrupt());
}

TEST_F(SerialPort, WithoutFlowControlAFullRingIsOverwritten) {
    test::LentPort port(ToviHalSerialIdUart4);
    host::SerialPeer peer(ToviHalSerialIdUart4);
    tovi_hal_serial_init(port.handle(), 115200);
    uint8_t ring[8] = {};
    // Nothing consumes from this ring, so the DMA keeps writing over it.
    tovi_hal_serial_dma_rx_start(port.handle(), ring, sizeof(ring));

    EXPECT_EQ(peer.send("0123456789AB", kPatience), 12U);
    auto deadline = Clock::now() + kPatience;
    // Twelve bytes in an eight-byte ring end at position 12 % 8 = 4.
    while(tovi_hal_serial_dma_rx_get_position(port.handle()) != 4 && Clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    // Available is capped at the ring size (8), not the 12 bytes that arrived.
    EXPECT_EQ(tovi_hal_serial_dma_rx_available(port.handle()), sizeof(ring));
    // Bytes 0 to 7 fill the ring, then "89AB" overwrite slots 0 to 3, leaving "89AB4567".
    EXPECT_EQ(std::string(reinterpret_cast<char*>(ring), sizeof(ring)), "89AB4567");
    tovi_hal_serial_dma_rx_stop(port.handle());
}

TEST_F(SerialPort, RtsHoldsAPeersLargeWriteBackUntilReceptionStarts) {
    test::LentPort port(ToviHalSerialIdUart5);
    host::SerialPeer peer(ToviHalSerialIdUart5);
    tovi_hal_serial_init(port.handle(), 2000000);
    tovi_hal_serial_set_hw_flow_control(port.handle(), ToviHalSerialHwFlowControlRtsCts);
    // The Reception exists but reception is not started, so RTS keeps the peer from sending.
    test::Reception reception(port.handle());

    // 64 KiB cross a free line in a third of a second.
    const std::string sent = pattern(64 * 1024);
    std::atomic<bool> done = false;
    std::thread writer([&] {
        EXPECT_EQ(peer.send(sent, 60s), sent.size());
        done = true;
    });
    std::this_thread::sleep_for(1s);
    EXPECT_FALSE(done) << "the write went through while reception was not armed";

    // Starting reception releases RTS, and the writer thread can finish.
    reception.start_dma(1024);
    writer.join();
    EXPECT_TRUE(reception.wait_for_size(sent.size())) << reception.bytes().size();
    EXPECT_EQ(reception.bytes(), sent);
}

TEST_F(SerialPort, CtsHoldsTheTransmitterBackWhileThePeerDoesNotRead) {
    test::LentPort port(ToviHalSerialIdUart5);
    host::SerialPeer peer(ToviHalSerialIdUart5);
    tovi_hal_serial_init(port.handle(), 4000000);
    tovi_hal_serial_set_hw_flow_control(port.handle(), ToviHalSerialHwFlowControlCts);

    // A free line carries all of it in 660 ms; the peer takes a few
    // kilobytes before it holds the port back.
    const std::string sent = pattern(256 * 1024);
    peer.hold(true);
    // With the peer not reading, CTS stops the transmitter and the 1500 ms timeout returns having
    // sent less than half.
    size_t first = send_text(port.handle(), sent, 1500);
    EXPECT_LT(first, sent.size() / 2);

    peer.hold(false);
    // The rest is sent from where the first call stopped, so the peer must receive the whole
    // pattern, in order and without gaps.
    EXPECT_EQ(send_text(port.handle(), sent.substr(first), 60000), sent.size() - first);
    EXPECT_EQ(peer.receive(sent.size(), kPatience), sent);
}

// A program that had ended took every byte: with CTS flow control its line
// swallowed the transmissions instead of holding the transmitter.
TEST_F(SerialPort, WithCtsAPeerThatHasEndedHoldsTheTransmitterUntilANewOneComes) {
    const struct {
        ToviHalSerialHwFlowControl flow_control;
        bool holds;
    } cases[] = {{ToviHalSerialHwFlowControlCts, true}, {ToviHalSerialHwFlowControlNone, false}};
    for(const auto& c : cases) {
        SCOPED_TRACE(c.holds ? "CTS" : "no flow control");
        test::LentPort port(ToviHalSerialIdUart5);
        pid_t pid = host::serial_attach_process(ToviHalSerialIdUart5, {"true"});
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(test::wait_until_ended(pid));
        tovi_hal_serial_init(port.handle(), 2000000);
        tovi_hal_serial_set_hw_flow_control(port.handle(), c.flow_control);
        test::Reception reception(port.handle());

        // Under CTS the polled send gets nothing out within 100 ms; without flow control all six
        // bytes go.
        EXPECT_EQ(send_text(port.handle(), "polled", 100), c.holds ? 0U : 6U);
        const std::string sent = pattern(3000);
        tovi_hal_serial_dma_tx(port.handle(), reinterpret_cast<const uint8_t*>(sent.data()),
                               sent.size());
        // Under CTS, no transmit-complete may arrive within 200 ms. Without flow control it must
        // arrive within kPatience.
        EXPECT_EQ(reception.wait_for_tx_complete(c.holds ? 200ms : kPatience), !c.holds);
        if(c.holds) {
            // A new peer on the line lets the held DMA transmission finish, and every byte reaches
            // the peer.
            host::SerialPeer peer(ToviHalSerialIdUart5);
            EXPECT_TRUE(reception.wait_for_tx_complete());
            EXPECT_EQ(peer.receive(sent.size(), kPatience), sent);
        }
        // The detach clears the port before the next case attaches a process again.
        host::serial_detach(ToviHalSerialIdUart5);
    }
}

TEST_F(SerialPort, DmaTransmissionEndsWithCompleteInInterruptContext) {
    test::LentPort port(ToviHalSerialIdUsart2);
    host::SerialPeer peer(ToviHalSerialIdUsart2);
    tovi_hal_serial_init(port.handle(), 921600);
    test::Reception reception(port.handle());

    const std::string sent = pattern(3000);
    tovi_hal_serial_dma_tx(port.handle(), reinterpret_cast<const uint8_t*>(sent.data()),
                           sent.size());
    EXPECT_TRUE(reception.wait_for_tx_complete());
    // A zero timeout succeeds because completion has already been reported.
    EXPECT_TRUE(tovi_hal_serial_tx_wait_complete(port.handle(), 0));
    EXPECT_TRUE(reception.all_in_interrupt());
    EXPECT_EQ(peer.receive(sent.size(), kPatience), sent);
}

// A character's line time was rounded down to whole nanoseconds: at
// 11,250,000 baud a frame of 1024 characters was 0.9 us short.
TEST(SerialLineTime, IsNeverShorterThanTheLineAllowsNorANanosecondLonger) {
    const struct {
        uint32_t baud;
        ToviHalSerialConfigParity parity;
        ToviHalSerialConfigStopBits stop_bits;
        // Counts a start bit, eight data bits, the parity bit and the stop bits, e.g. 1 + 8 + 1 +
        // 2 = 12 for odd parity with two stop bits.
        double bits;  // per character
    } cases[] = {
        {11250000, ToviHalSerialConfigParityNone, ToviHalSerialConfigStopBits1, 10},
        {115200, ToviHalSerialConfigParityEven, ToviHalSerialConfigStopBits1, 11},
        {921600, ToviHalSerialConfigParityNone, ToviHalSerialConfigStopBits1_5, 10.5},
        {2400, ToviHalSerialConfigParityOdd, ToviHalSerialConfigStopBits2, 12},
    };
    for(const auto& c : cases) {
        host::SerialLineConfig config;
        config.baud = c.baud;
        config.parity = c.parity;
        config.stop_bits = c.stop_bits;
        host::SerialLineTime time = config.line_time();
        for(size_t characters : {1U, 3U, 1024U, 4096U}) {
            SCOPED_TRACE(std::to_string(c.baud) + " baud, " + std::to_string(characters));
            // 1024 characters at 11,250,000 baud and 10 bits make 910,222.2 ns, so of must give
            // 910,223 ns: rounded up, and never a whole nanosecond over.
            double exact_ns = characters * c.bits * 1e9 / c.baud;
            double ns = std::chrono::duration<double, std::nano>(time.of(characters)).count();
            EXPECT_GE(ns, exact_ns);
            EXPECT_LT(ns, exact_ns + 1);
            // within is the inverse of of: the duration of n characters holds exactly n
            // characters.
            EXPECT_EQ(time.within(time.of(characters)), characters);
        }
    }
    host::SerialLineConfig unpaced;
    unpaced.paced = false;
    // An unpaced line takes no time for any amount of data.
    EXPECT_EQ(unpaced.line_time().of(4096), host::SerialClock::duration::zero());
}

enum class Direction { FirmwareToPeer, PeerToFirmware };

class SerialTransferTime : public test::SerialTest,
                           public testing::WithParamInterface<Direction> {};

TEST_P(SerialTransferTime, IsAtLeastTenBitsPerByteAtTheConfiguredRate) {
    constexpr uint32_t kBaud = 2400;
    const std::string sent = pattern(100);
    test::LentPort port(ToviHalSerialIdUart4);
    host::SerialPeer peer(ToviHalSerialIdUart4);
    tovi_hal_serial_init(port.handle(), kBaud);
    test::Reception reception(port.handle());
    reception.start_interrupt();

    Clock::time_point start = Clock::now();
    Clock::time_point end;
    if(GetParam() == Direction::FirmwareToPeer) {
        EXPECT_EQ(send_text(port.handle(), sent, 10000), sent.size());
        // Waiting for completion puts the end time when the last byte has left the line, not when
        // it was queued.
        EXPECT_TRUE(tovi_hal_serial_tx_wait_complete(port.handle(), 10000));
        end = Clock::now();
        EXPECT_EQ(peer.receive(sent.size(), kPatience), sent);
    } else {
        EXPECT_EQ(peer.send(sent, kPatience), sent.size());
        EXPECT_TRUE(reception.wait_for_size(sent.size()));
        // The end is the callback time of the last byte, so the wait's own wake-up delay is not
        // counted.
        end = reception.last_byte_at();
        EXPECT_EQ(reception.bytes(), sent);
    }
    // The lower bound is the bare line time, about 0.417 s for 100 bytes at 2400 baud; the upper
    // bound allows 5 s for scheduling.
    EXPECT_GE(end - start, line_time(sent.size(), kBaud));
    EXPECT_LT(end - start, line_time(sent.size(), kBaud) + 5s);
}

INSTANTIATE_TEST_SUITE_P(BothWays,
                         SerialTransferTime,
                         testing::Values(Direction::FirmwareToPeer, Direction::PeerToFirmware));

TEST_F(SerialPort, ATimeoutCutsAPolledTransmissionShort) {
    test::LentPort port(ToviHalSerialIdUart4);
    host::SerialPeer peer(ToviHalSerialIdUart4);
    tovi_hal_serial_init(port.handle(), 9600);
    // 100 ms of line time take 96 bytes at 9600 baud.
    size_t sent = send_text(port.handle(), pattern(1000), 100);
    EXPECT_GT(sent, 0U);
    // One byte more than 96 is allowed for a character in progress when the timeout falls.
    EXPECT_LE(sent, 96U + 1U);
    EXPECT_EQ(peer.receive(sent, kPatience).size(), sent);
}

TEST_F(SerialPort, ConfigurationAndRates) {
    test::LentPort port(ToviHalSerialIdUsart2);
    ToviHalSerialHandle* handle = port.handle();
    tovi_hal_serial_init(handle, 115200);
    EXPECT_EQ(tovi_hal_serial_get_baud_rate(handle), 115200U);
    tovi_hal_serial_set_baud_rate(handle, 921600);
    EXPECT_EQ(tovi_hal_serial_get_baud_rate(handle), 921600U);
    // 300 and 20,000,000 are the lowest and highest rates accepted; 299 and 20,000,001 lie just
    // outside.
    for(uint32_t baud : {300U, 9600U, 11250000U, 20000000U})
        EXPECT_TRUE(tovi_hal_serial_is_baud_rate_supported(handle, baud)) << baud;
    for(uint32_t baud : {0U, 299U, 20000001U})
        EXPECT_FALSE(tovi_hal_serial_is_baud_rate_supported(handle, baud)) << baud;
    tovi_hal_serial_set_config(handle, ToviHalSerialConfigDataBits9, ToviHalSerialConfigParityEven,
                               ToviHalSerialConfigStopBits2);
    // Setting a rate outside that range fails a check and stops the system.
    EXPECT_CRASH(tovi_hal_serial_set_baud_rate(handle, 20000001), "tovi_check failed");
}

TEST_F(SerialPort, AutoBaudFindsAnAttachedPeerAndNothingOnAnOpenLine) {
    test::LentPort port(ToviHalSerialIdUsart2);
    tovi_hal_serial_init(port.handle(), 115200);
    Clock::time_point start = Clock::now();
    EXPECT_FALSE(tovi_hal_serial_set_auto_baud_rate(port.handle(),
                                                    ToviHalSerialAutoBaudRateMode0x55Frame, 13000));
    // On an open line the false result comes only after the whole timeout has run.
    EXPECT_GE(Clock::now() - start, 13ms);
    host::SerialPeer peer(ToviHalSerialIdUsart2);
    EXPECT_TRUE(tovi_hal_serial_set_auto_baud_rate(port.handle(),
                                                   ToviHalSerialAutoBaudRateMode0x55Frame, 13000));
}

TEST_F(SerialPort, ASuspendedPortNeitherSendsNorReceives) {
    test::LentPort port(ToviHalSerialIdUsart2);
    host::SerialPeer peer(ToviHalSerialIdUsart2);
    tovi_hal_serial_init(port.handle(), 115200);
    tovi_hal_serial_suspend(port.handle());
    EXPECT_EQ(send_text(port.handle(), "lost", 100), 0U);
    EXPECT_EQ(peer.send("gone", kPatience), 4U);
    std::this_thread::sleep_for(50ms);
    // Bytes sent to a suspended port never become available.
    EXPECT_FALSE(tovi_hal_serial_rx_available(port.handle()));

    tovi_hal_serial_resume(port.handle());
    EXPECT_EQ(send_text(port.handle(), "back", 100), 4U);
    EXPECT_EQ(peer.receive(4, kPatience), "back");
    EXPECT_EQ(peer.send("here", kPatience), 4U);
    std::string received;
    auto deadline = Clock::now() + kPatience;
    // Reads by polling, with no callbacks installed.
    while(received.size() < 4 && Clock::now() < deadline) {
        if(tovi_hal_serial_rx_available(port.handle())) {
            received += static_cast<char>(tovi_hal_serial_rx(port.handle()));
        } else {
            std::this_thread::sleep_for(2ms);
        }
    }
    // Exactly "here" arrives, so "gone" was dropped rather than kept until the resume.
    EXPECT_EQ(received, "here");
}

TEST_F(SerialPort, MisuseStopsTheSystem) {
    test::LentPort port(ToviHalSerialIdUsart2);
    ToviHalSerialHandle* handle = port.handle();
    // Transmitting before init fails a check.
    EXPECT_CRASH(send_text(handle, "x", 10), "tovi_check failed");
    tovi_hal_serial_init(handle, 115200);
    // Reading with no byte available fails a check.
    EXPECT_CRASH(tovi_hal_serial_rx(handle), "tovi_check failed");
    EXPECT_CRASH(
        tovi_hal_serial_set_hw_flow_control(handle, static_cast<ToviHalSerialHwFlowControl>(4)),
        "tovi_check failed");
    EXPECT_CRASH(
        {
            uint8_t ring[4];
            tovi_hal_serial_async_rx_start(handle, false);
            tovi_hal_serial_dma_rx_start(handle, ring, sizeof(ring));
        },
        "tovi_check failed");
}
