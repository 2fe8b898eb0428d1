// The input service: timing of key events, press numbers, raw reports of
// the coprocessor, the absolute state, the names and the command.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "intercom_test_support.h"
#include "services/input/input_cli.h"
#include "services/input/input_i.h"
#include "test_runtime.h"
#include "tovi/core/pubsub.h"
#include "tovi/core/record.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The service in a firmware thread; its loop may start late, so that
// reports arrive before it runs.
struct InputService : test::LoopService<Input> {
    // With run_at_once false, the loop stays stopped until run() is called, so reports and key
    // calls made before then wait for it. Each instance allocates the service on the shared input
    // hub and frees it with input_free.
    explicit InputService(bool run_at_once = true)
        : LoopService([] { return input_alloc(test::input_hub()); }, input_free, run_at_once) {}
};

// One published event, with the time it arrived measured from the recorder's construction.
struct Seen {
    InputEvent event;
    Clock::duration at;
};

// Everything published on the hub while it lives.
class EventRecorder {
public:
    // start_ is taken before subscribing, so every recorded time is measured from one origin that
    // precedes the first event.
    EventRecorder() : start_(Clock::now()) {
        subscription_ = tovi_pubsub_subscribe(test::input_hub(), on_event, this);
    }
    ~EventRecorder() { tovi_pubsub_unsubscribe(test::input_hub(), subscription_); }

    // Blocks until at least count events have arrived or the timeout passes, then returns a copy
    // of all seen so far. The caller must check the size itself, and events beyond count are
    // included.
    std::vector<Seen> wait(size_t count, std::chrono::milliseconds timeout = test::kPatience) {
        std::unique_lock guard(lock_);
        changed_.wait_for(guard, timeout, [&] { return seen_.size() >= count; });
        return seen_;
    }
    // A snapshot without waiting, used after a settle delay to catch events beyond those a wait
    // asked for.
    std::vector<Seen> now() {
        std::lock_guard guard(lock_);
        return seen_;
    }

private:
    // Runs on the publishing thread; the event is copied under the lock before notifying, so the
    // predicate in wait sees the new size.
    static void on_event(const void* message, void* context) {
        auto* self = static_cast<EventRecorder*>(context);
        std::lock_guard guard(self->lock_);
        self->seen_.push_back(
            {*static_cast<const InputEvent*>(message), Clock::now() - self->start_});
        self->changed_.notify_all();
    }

    Clock::time_point start_;
    // Returned by subscribe and needed by the destructor to unsubscribe.
    ToviPubSubSubscription* subscription_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Seen> seen_;
};

// Drops key and timing so that whole sequences of event types can be compared at once.
std::vector<InputType> types_of(const std::vector<Seen>& seen) {
    std::vector<InputType> types;
    for(const Seen& s : seen)
        types.push_back(s.event.type);
    return types;
}

// Builds a raw coprocessor report by writing value into byte 2 and last into byte 3 of the struct
// through a byte view, so these tests depend on the struct's memory layout. For the encoder, the
// pair reads as a little-endian signed count: 0xFD,0xFF is -3 and 0x02,0x00 is +2, as the case
// names below state.
InputCommonEvent report(InputDevice device, uint8_t value, uint8_t last) {
    InputCommonEvent event{};
    event.device = device;
    auto* bytes = reinterpret_cast<uint8_t*>(&event);
    bytes[2] = value;
    bytes[3] = last;
    return event;
}

class InputServiceTest : public test::IntercomTest {};

TEST_F(InputServiceTest, AHeldKeyGoesLongAtThreeHundredThenRepeatsEveryHundredFifty) {
    InputService service;
    EventRecorder recorder;
    InputCommonEvent press = report(InputDeviceButton, InputButtonOk, InputActionPress);
    InputCommonEvent release = report(InputDeviceButton, InputButtonOk, InputActionRelease);
    input_on_report(&press, sizeof(press), service.get());
    // Held for 1000 ms: Long at 300, Repeats at 450, 600, 750 and 900, then Release, seven events
    // in all.
    std::this_thread::sleep_for(1000ms);
    input_on_report(&release, sizeof(release), service.get());

    // Asks for all seven but accepts six, since the last Repeat can be lost on a slow machine.
    std::vector<Seen> seen = recorder.wait(7);
    ASSERT_GE(seen.size(), 6U);
    std::vector<InputType> types = types_of(seen);
    EXPECT_EQ(types.front(), InputTypePress);
    EXPECT_EQ(types[1], InputTypeLong);
    EXPECT_EQ(types.back(), InputTypeRelease);
    // Repeats at 450, 600, 750 and 900 ms; a late machine may lose the last.
    size_t repeats = static_cast<size_t>(std::count(types.begin(), types.end(), InputTypeRepeat));
    EXPECT_GE(repeats, 3U);
    EXPECT_LE(repeats, 4U);
    EXPECT_EQ(std::count(types.begin(), types.end(), InputTypeShort), 0);
    // The timer keeps its phase: Long at 300 ms, each Repeat 150 ms later
    // (to the kernel's 1 ms tick).
    for(size_t i = 1; i + 1 < seen.size(); i++) {
        // Index 1 is the Long and each later index before the Release is one more Repeat. For
        // example, i=3 must come at least 599 ms after the Press. The last element is the Release,
        // which the loop bound skips.
        EXPECT_GE(seen[i].at - seen[0].at, std::chrono::milliseconds(300 + 150 * (i - 1) - 1)) << i;
    }
    for(const Seen& s : seen) {
        EXPECT_EQ(s.event.key, InputKeyOk);
        // Long and Repeat carry the Press's sequence number instead of taking a new one.
        EXPECT_EQ(s.event.sequence_number, seen[0].event.sequence_number);
        EXPECT_EQ(s.event.sequence_source, 0);
    }
}

TEST_F(InputServiceTest, ShortPressesAndTogglesReadPressShortRelease) {
    struct Case {
        const char* name;
        InputCommonEvent first;
        std::chrono::milliseconds gap;
        InputCommonEvent second;  // device 0xFF: none
        InputKey key;
    };
    // In the button case, a release after 200 ms, under the 300 ms Long threshold, must read as
    // Short. The switch and encoder cases send a single report and still expect press, short and
    // release from it.
    const Case cases[] = {
        {"released at 200 ms", report(InputDeviceButton, InputButtonBack, InputActionPress), 200ms,
         report(InputDeviceButton, InputButtonBack, InputActionRelease), InputKeyBack},
        {"switch to Apps", report(InputDeviceSwitch, InputSwitchPositionApps, 0), 0ms,
         report(static_cast<InputDevice>(0xFF), 0, 0), InputKeyApps},
        {"encoder -3", report(InputDeviceEncoder, 0xFD, 0xFF), 0ms,
         report(static_cast<InputDevice>(0xFF), 0, 0), InputKeyDown},
        {"encoder +2", report(InputDeviceEncoder, 0x02, 0x00), 0ms,
         report(static_cast<InputDevice>(0xFF), 0, 0), InputKeyUp},
    };
    InputService service;
    // A fresh recorder per case, so each case sees only its own events, while the service is
    // shared.
    for(const Case& c : cases) {
        EventRecorder recorder;
        input_on_report(&c.first, sizeof(c.first), service.get());
        std::this_thread::sleep_for(c.gap);
        // Another device value is ignored.
        input_on_report(&c.second, sizeof(c.second), service.get());
        std::vector<Seen> seen = recorder.wait(3);
        // The extra 50 ms and the second read catch any event after the third, which the exact
        // comparison below then rejects.
        std::this_thread::sleep_for(50ms);
        seen = recorder.now();
        ASSERT_EQ(types_of(seen),
                  (std::vector<InputType>{InputTypePress, InputTypeShort, InputTypeRelease}))
            << c.name;
        for(const Seen& s : seen) {
            EXPECT_EQ(s.event.key, c.key) << c.name;
            EXPECT_EQ(s.event.sequence_number, seen[0].event.sequence_number) << c.name;
        }
    }
    // Only the Apps case touched the switch, so its position must survive the encoder cases that
    // followed.
    EXPECT_EQ(input_get_absolute_state(service.get()).switch_position, InputSwitchPositionApps);
}

TEST_F(InputServiceTest, PressAndReleaseBeforeTheThreadRunsStillComeInOrder) {
    // The loop starts only at run(), so all three calls are made before anything is processed.
    InputService service(false);
    EventRecorder recorder;
    input_key_press(service.get(), InputKeyOk);
    input_key_release(service.get(), InputKeyOk);
    input_key_toggle(service.get(), InputKeyStart);
    service.run();
    std::vector<Seen> seen = recorder.wait(6);
    ASSERT_EQ(seen.size(), 6U);
    const InputKey keys[] = {InputKeyOk,    InputKeyOk,    InputKeyOk,
                             InputKeyStart, InputKeyStart, InputKeyStart};
    const InputType kTypes[] = {InputTypePress, InputTypeShort, InputTypeRelease};
    // Events follow call order, Ok's three then Start's three, with the types cycling press,
    // short, release.
    for(size_t i = 0; i < seen.size(); i++) {
        EXPECT_EQ(seen[i].event.key, keys[i]) << i;
        EXPECT_EQ(seen[i].event.type, kTypes[i % 3]) << i;
    }
    // Each press has its own number, in order.
    EXPECT_EQ(seen[3].event.sequence_number, seen[0].event.sequence_number + 1);
}

// Reports that came before the input thread ran were merged per key: five
// quick clicks gave three presses, ten encoder steps two.
TEST_F(InputServiceTest, ABurstOfReportsGivesEveryPressInTheOrderTheyCame) {
    // Every action must yield exactly three events, so 150 actions give 450.
    constexpr int kClicks = 50;
    constexpr int kSteps = 100;
    InputService service(false);
    EventRecorder recorder;
    // More reports than the queue holds: the reporter waits for room, as the
    // intercom's receive thread does, holding the link back meanwhile.
    std::thread reporter([&service] {
        const InputCommonEvent press = report(InputDeviceButton, InputButtonOk, InputActionPress);
        const InputCommonEvent release =
            report(InputDeviceButton, InputButtonOk, InputActionRelease);
        for(int i = 0; i < kClicks; i++) {
            input_on_report(&press, sizeof(press), service.get());
            input_on_report(&release, sizeof(release), service.get());
        }
        for(int i = 0; i < kSteps; i++) {
            // Every fourth step, at i = 3, 7, 11 and so on, is one step down; the rest are one
            // step up.
            const InputCommonEvent step = i % 4 == 3 ? report(InputDeviceEncoder, 0xFF, 0xFF)
                                                     : report(InputDeviceEncoder, 0x01, 0x00);
            input_on_report(&step, sizeof(step), service.get());
        }
    });
    // Lets the reporter fill the queue and block before the loop starts draining it.
    std::this_thread::sleep_for(50ms);
    service.run();
    // Joined only after run, because until then the reporter may be blocked on a full queue.
    reporter.join();

    std::vector<Seen> seen = recorder.wait(3 * (kClicks + kSteps));
    ASSERT_EQ(seen.size(), 3U * (kClicks + kSteps));
    const InputType kTypes[] = {InputTypePress, InputTypeShort, InputTypeRelease};
    for(size_t i = 0; i < seen.size(); i++) {
        // Worked example: i=161 is action 53, which is encoder step 3 (53-50), so its key is Down
        // and its sequence number is the first one plus 53.
        size_t action = i / 3;
        InputKey key = action < kClicks              ? InputKeyOk
                       : (action - kClicks) % 4 == 3 ? InputKeyDown
                                                     : InputKeyUp;
        ASSERT_EQ(seen[i].event.key, key) << i;
        ASSERT_EQ(seen[i].event.type, kTypes[i % 3]) << i;
        ASSERT_EQ(seen[i].event.sequence_number, seen[0].event.sequence_number + action) << i;
    }
}

TEST_F(InputServiceTest, AbsoluteStateFollowsHeldButtonsAndTheLastSwitchPosition) {
    InputService service;
    EventRecorder recorder;
    input_key_press(service.get(), InputKeyOk);
    input_key_press(service.get(), InputKeyStart);
    // Two Press events mean both presses were handled, so the mask can be read.
    recorder.wait(2);
    InputAbsoluteState state = input_get_absolute_state(service.get());
    EXPECT_EQ(state.buttons, InputButtonMaskOk | InputButtonMaskStart);
    input_key_release(service.get(), InputKeyOk);
    input_key_toggle(service.get(), InputKeySettings);
    // Seven so far: two presses, Ok's Short and Release, and Settings' press, short and release.
    recorder.wait(7);
    state = input_get_absolute_state(service.get());
    EXPECT_EQ(state.buttons, InputButtonMaskStart);
    // Toggling the Settings key moves the switch position.
    EXPECT_EQ(state.switch_position, InputSwitchPositionSettings);
    input_key_release(service.get(), InputKeyStart);
    // Start's Short and Release bring the total to nine; waiting lets them arrive before the
    // service is destroyed.
    recorder.wait(9);
}

TEST_F(InputServiceTest, NamesCoverEveryKeyAndTypeAndRefuseOthers) {
    EXPECT_STREQ(input_get_key_name(InputKeyUp), "InputKeyUp");
    EXPECT_STREQ(input_get_key_name(InputKeySettings), "InputKeySettings");
    EXPECT_STREQ(input_get_type_name(InputTypeRepeat), "InputTypeRepeat");
    // The MAX values are outside the named range and must fail the check.
    EXPECT_CRASH(input_get_key_name(InputKeyMAX), "tovi_check failed");
    EXPECT_CRASH(input_get_type_name(InputTypeMAX), "tovi_check failed");
}

TEST_F(InputServiceTest, AReportOfAnotherSizeStopsTheSystem) {
    uint8_t bytes[5] = {};
    // The service is null, so the size check must fire before the pointer is used.
    EXPECT_CRASH(input_on_report(bytes, sizeof(bytes), nullptr), "tovi_assert failed");
}

// The command writes into a string and stops when told.
struct CliOutput {
    std::string text;
    // Counts polls still answered with keep going.
    std::atomic<int> polls_left{0};
};

// The first callback appends to text. The second post-decrements polls_left and asks to stop once
// the old value is zero or below: from 0 the first poll stops, and from 1000 the first 1000 polls
// continue.
InputCliIo cli_io(CliOutput& output) {
    return InputCliIo{
        [](const char* text, void* context) { static_cast<CliOutput*>(context)->text += text; },
        [](void* context) { return static_cast<CliOutput*>(context)->polls_left-- <= 0; }, &output};
}

TEST_F(InputServiceTest, CommandSendsOneEventStraightOnTheHubOrPrintsTheUsage) {
    // The command finds the hub through this record, and no service runs here, so any event can
    // only come from the command.
    tovi_record_create(RECORD_INPUT_EVENTS, test::input_hub());
    EventRecorder recorder;
    CliOutput output;
    InputCliIo io = cli_io(output);
    input_cli_command(&io, "send InputKeyOk InputTypeLong", nullptr);
    // Read without waiting, because publication is complete by the time the command returns, and
    // the event is numbered 0.
    std::vector<Seen> seen = recorder.now();
    ASSERT_EQ(seen.size(), 1U);
    EXPECT_EQ(seen[0].event.key, InputKeyOk);
    EXPECT_EQ(seen[0].event.type, InputTypeLong);
    EXPECT_EQ(seen[0].event.sequence_number, 0U);
    EXPECT_EQ(output.text, "");

    const std::string usage =
        "Usage: input <command>\r\nCommands:\r\n\tdump - Dumps incoming input events\r\n"
        "\tsend <key> <type> - Inject input\r\n";
    // Each malformed form prints the full usage and publishes nothing; name matching is
    // case-sensitive, as the lower-case key shows.
    for(const char* args : {"", "send", "send InputKeyOk", "send inputkeyok InputTypeLong",
                            "send InputKeyOk InputTypeNothing", "dance"}) {
        output.text.clear();
        input_cli_command(&io, args, nullptr);
        EXPECT_EQ(output.text, usage) << args;
    }
    EXPECT_EQ(recorder.now().size(), 1U);
    EXPECT_TRUE(tovi_record_destroy(RECORD_INPUT_EVENTS));
}

TEST_F(InputServiceTest, CommandDumpsEventsUntilStopped) {
    tovi_record_create(RECORD_INPUT_EVENTS, test::input_hub());
    InputService service;
    CliOutput output;
    // 1000 polls keep the dump running long enough for the toggle; setting 0 later ends it at the
    // next poll.
    output.polls_left = 1000;
    InputCliIo io = cli_io(output);
    // In a firmware thread, as commands run.
    ToviThread* dumper = tovi_thread_alloc_ex(
        "InputDump", 4096,
        [](void* context) -> int32_t {
            input_cli_command(static_cast<InputCliIo*>(context), "dump", nullptr);
            return 0;
        },
        &io);
    tovi_thread_start(dumper);
    // Gives the dump time to start listening before the toggle, and the 300 ms afterwards lets all
    // three lines print.
    std::this_thread::sleep_for(100ms);
    input_key_toggle(service.get(), InputKeyBack);
    std::this_thread::sleep_for(300ms);
    output.polls_left = 0;
    tovi_thread_join(dumper);
    tovi_thread_free(dumper);
    EXPECT_EQ(
        output.text,
        "Press CTRL+C to stop\r\nkey: InputKeyBack type: InputTypePress\r\n"
        "key: InputKeyBack type: InputTypeShort\r\nkey: InputKeyBack type: InputTypeRelease\r\n");
    EXPECT_TRUE(tovi_record_destroy(RECORD_INPUT_EVENTS));
}

}  // namespace
