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

// The service in a firmware thread; its loop starts when asked.
class StatusLightsService {
public:
    explicit StatusLightsService(Intercom* intercom, bool run_at_once = true)
        : intercom_(intercom),
          thread_(tovi_thread_alloc_ex("StatusLightsSrv", 4096, body, this)),
          ready_(tovi_semaphore_alloc(1, 0)),
          go_(tovi_semaphore_alloc(1, 0)) {
        tovi_thread_start(thread_);
        tovi_semaphore_acquire(ready_, ToviWaitForever);
        if(run_at_once) run();
    }
    ~StatusLightsService() {
        run();
        tovi_event_loop_stop(status_lights_->event_loop);
        tovi_thread_join(thread_);
        tovi_thread_free(thread_);
        tovi_semaphore_free(ready_);
        tovi_semaphore_free(go_);
    }
    void run() {
        if(!running_) tovi_semaphore_release(go_);
        running_ = true;
    }
    StatusLights* get() const { return status_lights_; }

private:
    static int32_t body(void* context) {
        auto* self = static_cast<StatusLightsService*>(context);
        self->status_lights_ = status_lights_alloc(self->intercom_);
        tovi_semaphore_release(self->ready_);
        tovi_semaphore_acquire(self->go_, ToviWaitForever);
        tovi_event_loop_run(self->status_lights_->event_loop);
        status_lights_free(self->status_lights_);
        return 0;
    }

    Intercom* intercom_;
    ToviThread* thread_;
    ToviSemaphore* ready_;
    ToviSemaphore* go_;
    StatusLights* status_lights_ = nullptr;
    bool running_ = false;
};

class StatusLightsTest : public test::IntercomTest {};

TEST_F(StatusLightsTest, ACommandReachesTheLineAsItsFourBytes) {
    MirrorPeer mirror;
    IntercomService intercom;
    ASSERT_TRUE(intercom.wait_synced());
    StatusLightsService service(intercom.get());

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

    for(uint8_t i = 0; i < 8; i++) {
        StatusLightsCommand command = {StatusLightsPresetFade, {i, 0, 0}};
        status_lights_send_command(service.get(), &command);
    }
    NinthCaller ninth{service.get(), {StatusLightsPresetRainbowGradient, {8, 0, 0}}};
    ToviThread* caller = tovi_thread_alloc_ex("NinthCaller", 4096, NinthCaller::body, &ninth);
    tovi_thread_start(caller);
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(ninth.done);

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
        EXPECT_EQ(frame.data[0],
                  i < 8 ? StatusLightsPresetFade : StatusLightsPresetRainbowGradient);
        EXPECT_EQ(static_cast<size_t>(frame.data[1]), i);
    }
}

}  // namespace
