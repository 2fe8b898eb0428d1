// The link against the real coprocessor program, started by the simulated
// board as at power-on: synchronisation, input reports into the input
// service, status-light commands into the chip's light state, its console,
// and the faults that tests can ask it for.

#include <signal.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "host_coproc.h"
#include "intercom_test_support.h"
#include "services/input/input_i.h"
#include "services/status_lights/status_lights_i.h"
#include "test_runtime.h"
#include "tovi_hal_power.h"

namespace {

using namespace std::chrono_literals;
using test::IntercomService;

// A failed control comes back as "failed: " plus the answer, so a comparison with "ok" fails and
// shows the reason.
std::string control(const std::string& line) {
    std::string answer;
    if(!host::coproc_control(line, answer, test::kPatience)) return "failed: " + answer;
    return answer;
}

// Polls a control until its answer contains `text`.
bool wait_control(const std::string& line, const std::string& text) {
    // The control is asked again every 10 ms until test::kPatience has passed.
    auto deadline = std::chrono::steady_clock::now() + test::kPatience;
    while(control(line).find(text) == std::string::npos) {
        if(std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

using test::wait_for_log;

// Key events in the input thread, as text.
struct KeyLog {
    // The lock is needed because on_event runs in the input thread while wait reads the lines from
    // the test thread.
    std::mutex lock;
    std::vector<std::string> lines;
    ToviPubSubSubscription* subscription;

    // The object holds the subscription for its own lifetime: subscribed in the constructor,
    // unsubscribed in the destructor.
    KeyLog() { subscription = tovi_pubsub_subscribe(test::input_hub(), on_event, this); }
    ~KeyLog() { tovi_pubsub_unsubscribe(test::input_hub(), subscription); }
    static void on_event(const void* message, void* context) {
        auto* self = static_cast<KeyLog*>(context);
        auto* event = static_cast<const InputEvent*>(message);
        std::lock_guard guard(self->lock);
        self->lines.push_back(std::string(input_get_key_name(event->key)) + " " +
                              input_get_type_name(event->type));
    }
    std::vector<std::string> wait(size_t count) {
        auto deadline = std::chrono::steady_clock::now() + test::kPatience;
        for(;;) {
            {
                std::lock_guard guard(lock);
                if(lines.size() >= count || std::chrono::steady_clock::now() > deadline) {
                    // The lines are taken out and the list emptied even after a timeout with fewer
                    // than `count`, so callers check the size or the whole list.
                    return std::exchange(lines, {});
                }
            }
            std::this_thread::sleep_for(10ms);
        }
    }
};

// The services the coprocessor talks to, each in a firmware thread.
struct InputService : test::LoopService<Input> {
    explicit InputService(void*)
        : LoopService([] { return input_alloc(test::input_hub()); }, input_free) {}
};
struct StatusLightsService : test::LoopService<StatusLights> {
    explicit StatusLightsService(Intercom* intercom)
        : LoopService([intercom] { return status_lights_alloc(intercom); }, status_lights_free) {}
};

class CoprocessorLink : public test::IntercomTest {
protected:
    void SetUp() override {
        // The program is started as at power-on, and the test waits for its first start.
        host::coproc_start({ORVOBAR_COPROC_PATH});
        ASSERT_TRUE(host::coproc_wait_started(1, test::kPatience));
    }
    void TearDown() override { host::coproc_stop(); }
};

TEST_F(CoprocessorLink, CarriesInputReportsAndStatusLightCommands) {
    IntercomService intercom(5);
    ASSERT_TRUE(intercom.wait_synced());
    // The link reports one synchronisation after start-up.
    EXPECT_NE(control("link").find("ok running syncs 1"), std::string::npos);
    InputService input(nullptr);
    intercom_set_rx_callback(intercom.get(), IntercomChannelInput, input_on_report, input.get());
    StatusLightsService lights(intercom.get());

    KeyLog keys;
    ASSERT_EQ(control("click ok"), "ok");
    // A click turns into three events: press, short and release.
    EXPECT_EQ(keys.wait(3),
              (std::vector<std::string>{"InputKeyOk InputTypePress", "InputKeyOk InputTypeShort",
                                        "InputKeyOk InputTypeRelease"}));
    ASSERT_EQ(control("encoder -2"), "ok");
    ASSERT_EQ(control("switch apps"), "ok");
    // Two encoder steps down and the switch move give nine events together: each step starts with
    // a Down press, at indices 0 and 3, and the last event is the Apps release.
    std::vector<std::string> lines = keys.wait(9);
    ASSERT_EQ(lines.size(), 9U);
    EXPECT_EQ(lines[0], "InputKeyDown InputTypePress");
    EXPECT_EQ(lines[3], "InputKeyDown InputTypePress");
    EXPECT_EQ(lines[8], "InputKeyApps InputTypeRelease");
    EXPECT_EQ(input_get_absolute_state(input.get()).switch_position, InputSwitchPositionApps);
    // The chip's own view agrees: no button held and the switch at apps.
    EXPECT_EQ(control("input"), "ok buttons none switch apps");

    StatusLightsCommand command = {StatusLightsPresetStaticColor, {0, 0, 150}};
    status_lights_send_command(lights.get(), &command);
    // The chip reports the preset as 1 with 150 in its r field, and bytes 01 00 00 96, where 0x96
    // is 150; the answer must also count one command.
    EXPECT_TRUE(wait_control("lights", "preset 1 b 0 g 0 r 150 bytes 01 00 00 96 commands 1"))
        << control("lights");
    // The callback holds a pointer to input, so it is cleared before input is destroyed at the end
    // of the test.
    intercom_set_rx_callback(intercom.get(), IntercomChannelInput, nullptr, nullptr);
}

TEST_F(CoprocessorLink, RunsItsConsoleOnTheConsoleChannel) {
    IntercomService intercom(5);
    ASSERT_TRUE(intercom.wait_synced());
    struct Console {
        std::mutex lock;
        std::string text;
        static void on_frame(const void* data, size_t size, void* context) {
            auto* self = static_cast<Console*>(context);
            const auto* bytes = static_cast<const uint8_t*>(data);
            // Data messages only: 0x80 plus the length, then the text.
            if(size == 0 || (bytes[0] >> 6) != 2 || size != (bytes[0] & 0x3Fu) + 1) return;
            std::lock_guard guard(self->lock);
            self->text.append(reinterpret_cast<const char*>(bytes + 1), size - 1);
        }
        bool wait_for(const std::string& wanted) {
            auto deadline = std::chrono::steady_clock::now() + test::kPatience;
            for(;;) {
                {
                    std::lock_guard guard(lock);
                    if(text.find(wanted) != std::string::npos) return true;
                }
                if(std::chrono::steady_clock::now() > deadline) return false;
                std::this_thread::sleep_for(10ms);
            }
        }
    } console;
    intercom_set_rx_callback(intercom.get(), IntercomChannelCli, Console::on_frame, &console);

    // A single 0x00 byte, whose top bits are 00, starts the console, which answers with its
    // prompt.
    const uint8_t spawn = 0x00;
    ASSERT_EQ(intercom_tx(intercom.get(), IntercomChannelCli, &spawn, 1, ToviWaitForever), 1U);
    EXPECT_TRUE(console.wait_for("917>: "));
    std::string line = "\x88version\r";
    ASSERT_EQ(
        intercom_tx(intercom.get(), IntercomChannelCli, line.data(), line.size(), ToviWaitForever),
        line.size());
    // The console echoes the typed line, prints its answer and shows the prompt again.
    EXPECT_TRUE(console.wait_for("version\r\norvobar-coproc 1.0\r\n917>: ")) << console.text;
    intercom_set_rx_callback(intercom.get(), IntercomChannelCli, nullptr, nullptr);
}

TEST_F(CoprocessorLink, SurvivesACorruptFrameAndARequestedResyncAndReportsMuteness) {
    test::LogCapture log;
    IntercomService intercom(5);
    ASSERT_TRUE(intercom.wait_synced());
    // With error handling disabled, link errors only go to the log with a running count, which the
    // test waits for.
    intercom_error_handling_disable(intercom.get());
    InputService input(nullptr);
    intercom_set_rx_callback(intercom.get(), IntercomChannelInput, input_on_report, input.get());
    KeyLog keys;

    // The corrupt frame (the one report of an encoder step) is dropped; the
    // link stays aligned.
    ASSERT_EQ(control("fault corrupt"), "ok");
    // Under the corrupt fault, the report of this one encoder step is the frame that gets
    // corrupted.
    ASSERT_EQ(control("encoder 1"), "ok");
    ASSERT_TRUE(wait_for_log(log, "Intercom error in disabled state: 1")) << log.text();
    // A click after the dropped frame still arrives whole, which shows the link kept its
    // alignment.
    ASSERT_EQ(control("click back"), "ok");
    EXPECT_EQ(keys.wait(3), (std::vector<std::string>{"InputKeyBack InputTypePress",
                                                      "InputKeyBack InputTypeShort",
                                                      "InputKeyBack InputTypeRelease"}));

    ASSERT_EQ(control("fault resync"), "ok");
    // The requested resync shows as the second synchronisation.
    EXPECT_TRUE(wait_control("link", "running syncs 2")) << control("link");
    ASSERT_EQ(control("click start"), "ok");
    EXPECT_EQ(keys.wait(3), (std::vector<std::string>{"InputKeyStart InputTypePress",
                                                      "InputKeyStart InputTypeShort",
                                                      "InputKeyStart InputTypeRelease"}));

    ASSERT_EQ(control("fault mute"), "ok");
    // The muted chip takes no frames, so sending soon gets stuck and the log counts a second
    // error.
    test::send_until_stuck(intercom.get());
    EXPECT_TRUE(wait_for_log(log, "Intercom error in disabled state: 2")) << log.text();
    intercom_set_rx_callback(intercom.get(), IntercomChannelInput, nullptr, nullptr);
}

// A program that died went unnoticed: its line swallowed every frame.
TEST_F(CoprocessorLink, ADeadChipSilencesTheLinkAndTheBoardSaysHowItEnded) {
    test::LogCapture log;
    IntercomService intercom(5);
    ASSERT_TRUE(intercom.wait_synced());
    intercom_error_handling_disable(intercom.get());

    pid_t chip = host::coproc_pid();
    ASSERT_GT(chip, 0);
    // SIGKILL ends the chip without any chance to clean up; the board has to tell from the
    // process's end.
    ASSERT_EQ(kill(chip, SIGKILL), 0);
    ASSERT_TRUE(wait_for_log(
        log, "Coprocessor program " + std::to_string(chip) + " ended by signal 9 (Killed)"))
        << log.text();
    EXPECT_EQ(host::coproc_state(), "dead: ended by signal 9 (Killed)");
    // Controls sent to the dead program fail with the reason the board saw.
    EXPECT_EQ(control("input"), "failed: the coprocessor program ended by signal 9 (Killed)");

    // The link's own error path finds out: nothing takes the frames.
    EXPECT_LT(test::send_until_stuck(intercom.get()), 1000U);
    // This is the same second error the muted chip caused.
    EXPECT_TRUE(wait_for_log(log, "Intercom error in disabled state: 2")) << log.text();
}

TEST_F(CoprocessorLink, ARestartOfTheChipAsksForAndGetsANewSync) {
    IntercomService intercom(5);
    ASSERT_TRUE(intercom.wait_synced());
    // Through the power reset line the chip is started again, and the test waits for its second
    // start.
    tovi_hal_power_reset_917(false);
    ASSERT_TRUE(host::coproc_wait_started(2, test::kPatience));
    // The new chip pulled the line: the link is synchronised again.
    EXPECT_TRUE(wait_control("link", "running syncs 1")) << control("link");
    StatusLightsService lights(intercom.get());
    StatusLightsCommand command = {StatusLightsPresetFade, {1, 2, 3}};
    status_lights_send_command(lights.get(), &command);
    // The fade preset is reported as 2, and its three values reach the chip over the new
    // synchronisation.
    EXPECT_TRUE(wait_control("lights", "preset 2 b 1 g 2 r 3")) << control("lights");
}

}  // namespace
