// The status-lights service over the intercom: what reaches the line, and
// the queue's bound.

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "intercom_test_support.h"
#include "services/status_lights/status_lights_i.h"
#include "test_runtime.h"

namespace {

using namespace std::chrono_literals;
using test::IntercomService;
using test::MirrorPeer;

struct StatusLightsService : test::LoopService<StatusLights> {
    // With run_at_once false the service's loop stays idle until run(), so commands collect in its
    // queue.
    explicit StatusLightsService(Intercom* intercom, bool run_at_once = true)
        : LoopService([intercom] { return status_lights_alloc(intercom); },
                      status_lights_free,
                      run_at_once) {}
};

class StatusLightsTest : public test::IntercomTest {};

TEST_F(StatusLightsTest, ACommandReachesTheLineAsItsFourBytes) {
    MirrorPeer mirror;
    IntercomService intercom;
    ASSERT_TRUE(intercom.wait_synced());
    StatusLightsService service(intercom.get());

    // Expected on the line as the preset byte followed by the three values in order, with 150
    // appearing as 0x96.
    StatusLightsCommand command = {StatusLightsPresetStaticColor, {0, 0, 150}};
    status_lights_send_command(service.get(), &command);
    test::ParsedFrame frame =
        test::parse_frame(mirror.peer().receive(INTERCOM_FRAME_SIZE, test::kPatience));
    EXPECT_TRUE(frame.valid);
    EXPECT_EQ(frame.channel, IntercomChannelStatusLights);
    EXPECT_EQ(frame.data, std::string("\x01\x00\x00\x96", 4));
}

// A caller in a firmware thread of its own.
struct NinthCaller {
    StatusLights* status_lights;
    StatusLightsCommand command;
    std::atomic<bool> done{false};

    // Runs in a thread of its own because the call is expected to block while the queue is full;
    // done is atomic because the test thread reads it.
    static int32_t body(void* context) {
        auto* self = static_cast<NinthCaller*>(context);
        status_lights_send_command(self->status_lights, &self->command);
        self->done = true;
        return 0;
    }
};

TEST_F(StatusLightsTest, TheNinthCallerWaitsUntilTheServiceForwardedOne) {
    MirrorPeer mirror;
    IntercomService intercom;
    ASSERT_TRUE(intercom.wait_synced());
    StatusLightsService service(intercom.get(), false);

    // Eight commands fill the queue without blocking while the service is not running.
    for(uint8_t i = 0; i < 8; i++) {
        StatusLightsCommand command = {StatusLightsPresetFade, {i, 0, 0}};
        status_lights_send_command(service.get(), &command);
    }
    NinthCaller ninth{service.get(), {StatusLightsPresetRainbowGradient, {8, 0, 0}}};
    ToviThread* caller = tovi_thread_alloc_ex("NinthCaller", 4096, NinthCaller::body, &ninth);
    tovi_thread_start(caller);
    // 300 ms gives the ninth call time to return if it were not being held back.
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(ninth.done);

    // Draining the queue frees a slot, which lets the ninth call finish before the join.
    service.run();
    tovi_thread_join(caller);
    tovi_thread_free(caller);
    EXPECT_TRUE(ninth.done);
    // In queue order.
    std::string wire = mirror.peer().receive(9 * INTERCOM_FRAME_SIZE, test::kPatience);
    ASSERT_EQ(wire.size(), 9 * INTERCOM_FRAME_SIZE);
    for(size_t i = 0; i < 9; i++) {
        test::ParsedFrame frame = test::parse_frame(wire.substr(i * INTERCOM_FRAME_SIZE));
        ASSERT_EQ(frame.data.size(), 4U) << i;
        // data[1] carries the loop index, so frame i must hold command i, with the ninth command
        // last.
        EXPECT_EQ(frame.data[0],
                  i < 8 ? StatusLightsPresetFade : StatusLightsPresetRainbowGradient);
        EXPECT_EQ(static_cast<size_t>(frame.data[1]), i);
    }
}

}  // namespace
