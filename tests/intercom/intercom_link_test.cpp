// The intercom over a stand-in coprocessor on the port's line: frames,
// synchronisation, reception, errors, watchdog and re-sync.

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "intercom_test_support.h"
#include "test_runtime.h"
#include "tovi/core/kernel.h"

namespace {

using namespace std::chrono_literals;
using test::IntercomService;
using test::MirrorPeer;

class IntercomLink : public test::IntercomTest {};

// What a channel's receiver got.
struct Received {
    std::mutex lock;
    std::vector<std::string> payloads;

    // Copies each delivered payload under the lock, since the test thread reads payloads while
    // frames arrive.
    static void on_frame(const void* data, size_t size, void* context) {
        auto* self = static_cast<Received*>(context);
        std::lock_guard guard(self->lock);
        self->payloads.emplace_back(static_cast<const char*>(data), size);
    }
    size_t count() {
        std::lock_guard guard(lock);
        return payloads.size();
    }
    // Polls every 5 ms and returns false once the deadline passes with fewer payloads.
    bool wait_count(size_t count, std::chrono::milliseconds timeout = test::kPatience) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while(this->count() < count) {
            if(std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }
};

// Byte i is i*7+1 truncated to 8 bits, so neighbouring bytes differ and a lost or misplaced byte
// shows in the joined comparison.
std::string pattern(size_t size) {
    std::string bytes(size, '\0');
    for(size_t i = 0; i < size; i++)
        bytes[i] = static_cast<char>(i * 7 + 1);
    return bytes;
}

using test::wait_for_log;

TEST_F(IntercomLink, SynchronisesThenCutsPayloadsIntoWholeFrames) {
    MirrorPeer mirror;
    IntercomService service;
    ASSERT_TRUE(service.wait_synced());
    // Startup performs exactly one sync.
    EXPECT_EQ(mirror.syncs(), 1);

    struct Case {
        size_t size;
        std::vector<uint16_t> frames;
    };
    // Payloads over 1019 bytes split into full frames plus a remainder, for example 2500 = 1019 +
    // 1019 + 462.
    const Case cases[] = {{1, {1}}, {1019, {1019}}, {1020, {1019, 1}}, {2500, {1019, 1019, 462}}};
    for(const Case& c : cases) {
        std::string payload = pattern(c.size);
        EXPECT_EQ(intercom_tx(service.get(), IntercomChannelWifiData, payload.data(), c.size,
                              ToviWaitForever),
                  c.size);
        // Every frame takes the full frame size on the wire whatever its payload, so the byte
        // count fixes the number of frames.
        std::string wire =
            mirror.peer().receive(c.frames.size() * INTERCOM_FRAME_SIZE, test::kPatience);
        ASSERT_EQ(wire.size(), c.frames.size() * INTERCOM_FRAME_SIZE) << c.size;
        std::string joined;
        for(size_t i = 0; i < c.frames.size(); i++) {
            test::ParsedFrame frame = test::parse_frame(wire.substr(i * INTERCOM_FRAME_SIZE));
            EXPECT_TRUE(frame.valid) << c.size << " frame " << i;
            EXPECT_EQ(frame.channel, IntercomChannelWifiData);
            EXPECT_EQ(frame.data_size, c.frames[i]) << c.size << " frame " << i;
            joined += frame.data;
        }
        EXPECT_EQ(joined, payload) << c.size;
    }
}

TEST_F(IntercomLink, DeliversValidFramesAndDropsThoseOfUnclaimedChannels) {
    test::LogCapture log;
    MirrorPeer mirror;
    IntercomService service;
    ASSERT_TRUE(service.wait_synced());
    Received wifi;
    intercom_set_rx_callback(service.get(), IntercomChannelWifi, Received::on_frame, &wifi);

    std::string largest = pattern(1019);
    // Only Wifi has a receiver; Ble has none and channel 20 is past the channels, so the first
    // payload seen must be the largest.
    mirror.peer().send(test::make_frame(IntercomChannelBle, "nobody listens"), test::kPatience);
    mirror.peer().send(test::make_frame(20, "beyond the table"), test::kPatience);
    mirror.peer().send(test::make_frame(IntercomChannelWifi, largest), test::kPatience);
    ASSERT_TRUE(wifi.wait_count(1));
    EXPECT_EQ(wifi.payloads[0], largest);

    // Cleared: the channel's frames are dropped again.
    intercom_set_rx_callback(service.get(), IntercomChannelWifi, nullptr, nullptr);
    mirror.peer().send(test::make_frame(IntercomChannelWifi, "late"), test::kPatience);
    intercom_set_rx_callback(service.get(), IntercomChannelCli, Received::on_frame, &wifi);
    // The same receiver is reused on Cli, and payloads[1] being "after" shows that "late" was
    // dropped.
    mirror.peer().send(test::make_frame(IntercomChannelCli, "after"), test::kPatience);
    ASSERT_TRUE(wifi.wait_count(2));
    EXPECT_EQ(wifi.payloads[1], "after");
    // Dropping frames of unclaimed channels must log no error.
    EXPECT_EQ(log.text().find("[E]"), std::string::npos) << log.text();
}

TEST_F(IntercomLink, InvalidFramesAreFramingErrorsOnlyLoggedWhenHandlingIsDisabled) {
    test::LogCapture log;
    MirrorPeer mirror;
    IntercomService service;
    ASSERT_TRUE(service.wait_synced());
    // With handling disabled, an error is only logged with its code, 1 for framing, and reception
    // goes on.
    intercom_error_handling_disable(service.get());
    Received wifi;
    intercom_set_rx_callback(service.get(), IntercomChannelWifi, Received::on_frame, &wifi);

    std::string oversized = test::make_frame(IntercomChannelWifi, pattern(1019));
    // The size field becomes 1020, low byte first, one past the largest payload.
    oversized[1] = static_cast<char>(1020 & 0xFF);
    oversized[2] = static_cast<char>(1020 >> 8);
    // A check that matches the size field's claim still does not make it valid.
    IntercomFrame frame;
    memcpy(&frame, oversized.data(), sizeof(frame));
    frame.check = intercom_crc16(0, &frame, INTERCOM_FRAME_HEADER_SIZE + INTERCOM_FRAME_DATA_SIZE);
    oversized.assign(reinterpret_cast<const char*>(&frame), sizeof(frame));
    std::string bad_check = test::make_frame(IntercomChannelWifi, "hello");
    // Flips one bit of the check's low byte.
    bad_check[1022] ^= 1;

    for(const std::string& bad : {oversized, bad_check}) {
        log.clear();
        mirror.peer().send(bad, test::kPatience);
        // A good frame after each bad one shows that reception was re-armed.
        mirror.peer().send(test::make_frame(IntercomChannelWifi, "next"), test::kPatience);
        ASSERT_TRUE(wait_for_log(log, "Intercom error in disabled state: 1")) << log.text();
        size_t before = wifi.count();
        ASSERT_TRUE(wifi.wait_count(before == 0 ? 1 : before)) << log.text();
    }
    // Dropped, reception re-armed: only the good frames arrived.
    ASSERT_TRUE(wifi.wait_count(2));
    EXPECT_EQ(wifi.payloads, (std::vector<std::string>{"next", "next"}));
}

TEST_F(IntercomLink, SendsBeforeTheFirstSyncWaitThenTimeOutWithNothingSent) {
    test::LogCapture log;
    MirrorPeer mirror;
    // The peer never answers, so the first sync cannot complete.
    mirror.set_answering(false);
    auto started = std::chrono::steady_clock::now();
    IntercomService service(1);

    uint8_t byte = 1;
    // Nothing is sent before sync: the call waits its 300 ticks and returns 0 bytes.
    EXPECT_EQ(intercom_tx(service.get(), IntercomChannelWifi, &byte, 1, 300), 0U);
    // A wait of 300 ticks ends at the 300th tick boundary: up to a tick short.
    EXPECT_GE(std::chrono::steady_clock::now() - started, 299ms);

    // A row that never sees its leader fails after its budget.
    EXPECT_FALSE(service.wait_synced());
    EXPECT_GE(std::chrono::steady_clock::now() - started, 1000ms);
    EXPECT_NE(log.text().find("Initial sync failed, retrying in 500 ms"), std::string::npos)
        << log.text();
}

TEST_F(IntercomLink, SyncRowsDropBytesOtherThanTheLeader) {
    MirrorPeer mirror;
    // Bytes arriving ahead of the sync exchange; the link must still synchronise and send a valid
    // frame.
    mirror.set_noise(std::string("\x01\xAA\x7F\x00", 4));
    IntercomService service;
    ASSERT_TRUE(service.wait_synced());
    uint8_t byte = 9;
    EXPECT_EQ(intercom_tx(service.get(), IntercomChannelWifi, &byte, 1, ToviWaitForever), 1U);
    test::ParsedFrame frame =
        test::parse_frame(mirror.peer().receive(INTERCOM_FRAME_SIZE, test::kPatience));
    EXPECT_TRUE(frame.valid);
    EXPECT_EQ(frame.data, "\x09");
}

TEST_F(IntercomLink, TransmitWatchdogReportsAPeerThatStopsTaking) {
    test::LogCapture log;
    MirrorPeer mirror;
    IntercomService service;
    ASSERT_TRUE(service.wait_synced());
    intercom_error_handling_disable(service.get());
    // The peer stops reading, so the port eventually refuses more bytes.
    mirror.peer().hold(true);

    // A count of 100000 or more is taken to mean the port never held back.
    ASSERT_LT(test::send_until_stuck(service.get()), 100000U) << "the port never held back";
    // The transmit watchdog then logs error 2.
    ASSERT_TRUE(wait_for_log(log, "Intercom error in disabled state: 2")) << log.text();
    // The slot stays taken: later sends time out.
    uint8_t byte = 1;
    EXPECT_EQ(intercom_tx(service.get(), IntercomChannelWifi, &byte, 1, 50), 0U);
    mirror.peer().hold(false);
}

TEST_F(IntercomLink, ResynchronisesWhenTheCoprocessorPullsTheLineLow) {
    MirrorPeer mirror;
    IntercomService service;
    ASSERT_TRUE(service.wait_synced());
    Received cli;
    intercom_set_rx_callback(service.get(), IntercomChannelCli, Received::on_frame, &cli);

    // Rounds 2 and 3 are the second and third syncs. After each, traffic must flow both ways, and
    // the Cli receiver holds round - 1 payloads.
    for(int round = 2; round <= 3; round++) {
        mirror.request_resync();
        ASSERT_TRUE(mirror.wait_syncs(round)) << "round " << round;
        std::string text = "round " + std::to_string(round);
        EXPECT_EQ(intercom_tx(service.get(), IntercomChannelCli, text.data(), text.size(),
                              ToviWaitForever),
                  text.size());
        test::ParsedFrame frame =
            test::parse_frame(mirror.peer().receive(INTERCOM_FRAME_SIZE, test::kPatience));
        EXPECT_EQ(frame.data, text);
        mirror.peer().send(test::make_frame(IntercomChannelCli, text), test::kPatience);
        ASSERT_TRUE(cli.wait_count(static_cast<size_t>(round - 1)));
        EXPECT_EQ(cli.payloads.back(), text);
    }
}

// The fatal errors: the link is dead and the thread that met the error keeps
// publishing and logging. Each runs in a child that ends once the first
// event was published.
enum class Fatal { Framing, Transmit, Sync };

// Runs inside a death-test child. It exits 0 once a fatal error is published and its log line has
// had 200 ms to appear, 1 if the first sync fails, and 2 if nothing is published within the
// patience time.
void run_until_fatal(Fatal kind) {
    MirrorPeer mirror;
    IntercomService service;
    if(!service.wait_synced()) _exit(1);
    tovi_pubsub_subscribe(
        intercom_get_pubsub(service.get()),
        [](const void* message, void*) {
            auto* event = static_cast<const IntercomEvent*>(message);
            // Only error events count.
            if(event->type != IntercomEventTypeError) return;
            fprintf(stderr, "published: %s\n", event->message);
            // Let the log line that follows the publication out first.
            std::thread([] {
                std::this_thread::sleep_for(200ms);
                // _exit skips destructors, so the still-running service is not torn down in the
                // child.
                _exit(0);
            }).detach();
        },
        nullptr);
    switch(kind) {
    case Fatal::Framing: {
        std::string bad = test::make_frame(IntercomChannelWifi, "abc");
        // Flips a bit of the check's low byte so the frame fails validation.
        bad[1022] ^= 0x40;
        mirror.peer().send(bad, test::kPatience);
        break;
    }
    case Fatal::Transmit:
        mirror.peer().hold(true);
        test::send_until_stuck(service.get());
        break;
    case Fatal::Sync:
        // The peer stops answering and then asks for a resync, which cannot complete.
        mirror.set_answering(false);
        mirror.request_resync();
        break;
    }
    std::this_thread::sleep_for(test::kPatience);
    _exit(2);
}

// Each regex requires the published message before the same text in the log. The framing case also
// expects the bad frame's dump first, with its payload abc shown as 61 62 63.
TEST_F(IntercomLink, LinkErrorsAreFatalWithTheirMessage) {
    EXPECT_EXIT(run_until_fatal(Fatal::Framing), testing::ExitedWithCode(0),
                "chan : 1\r\nsize : 3\r\ndata : \r\n61 62 63 (.|\n)*check: 0x"
                "(.|\n)*published: Corrupted frame received(.|\n)*Corrupted frame received");
    EXPECT_EXIT(run_until_fatal(Fatal::Transmit), testing::ExitedWithCode(0),
                "published: Other side has died(.|\n)*Other side has died");
    EXPECT_EXIT(
        run_until_fatal(Fatal::Sync), testing::ExitedWithCode(0),
        "published: Externally requested sync failed(.|\n)*Externally requested sync failed");
}

}  // namespace
