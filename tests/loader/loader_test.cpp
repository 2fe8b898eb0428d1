// The loader service on the real GUI with the test's own applications:
// starting by name and appid with the error answers and their texts, one
// application at a time, stopping (accepted, refused, nothing running), the
// hub's events, insomnia held while an application runs, the arguments as
// the application's own copy, racing requests, the lock, and the misuse that
// stops the system.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "loader_fixture.h"
#include "tovi_hal_power.h"

namespace {

using test::LoaderTest;
using namespace std::chrono_literals;

// A text holder freed with the scope.
class Text {
public:
    // Each holder allocates its own string and frees it when the scope ends; copying is deleted so
    // the string is freed exactly once.
    Text() : string_(tovi_string_alloc()) {}
    ~Text() { tovi_string_free(string_); }
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    ToviString* get() const { return string_; }
    std::string str() const { return tovi_string_get_cstr(string_); }

private:
    ToviString* string_;
};

// One row per requested name: the status loader_start must return, the text it must write into the
// holder, and the name running() must report afterwards.
struct StartCase {
    const char* requested;
    LoaderStatus status;
    const char* text;
    const char* running;  // what runs afterwards; "" for nothing
};

// The match is exact and case-sensitive: "orvo" starts Orvo but "ORVO" is unknown. "Gui" is also
// unknown because no table in test_apps.cpp lists it.
const StartCase kStartCases[] = {
    {"Orvo", LoaderStatusOk, "App started", "Orvo"},  // by name
    {"orvo", LoaderStatusOk, "App started", "Orvo"},  // by appid
    {"ORVO", LoaderStatusErrorUnknownApp, "Application \"ORVO\" not found", ""},
    {"", LoaderStatusErrorUnknownApp, "Application \"\" not found", ""},
    {"Gui", LoaderStatusErrorUnknownApp, "Application \"Gui\" not found", ""},
};

class LoaderStart : public LoaderTest, public testing::WithParamInterface<StartCase> {};

// On success the log names the started application; on failure the log carries the numeric status
// and the same text the holder got, as in "Status [3]: Application "ORVO" not found".
TEST_P(LoaderStart, FindsTheApplicationByNameOrAppidExactly) {
    const StartCase& start = GetParam();
    test::LogCapture log;
    Text text;
    EXPECT_EQ(loader_start(loader, start.requested, nullptr, text.get()), start.status);
    EXPECT_EQ(text.str(), start.text);
    EXPECT_EQ(running(), start.running);
    if(start.status == LoaderStatusOk) {
        EXPECT_NE(log.text().find(std::string("Starting ") + start.running), std::string::npos);
    } else {
        EXPECT_NE(log.text().find("Status [" + std::to_string(start.status) + "]: " + start.text),
                  std::string::npos)
            << log.text();
    }
}

// Each row of kStartCases runs as its own test with its own fixture instance.
INSTANTIATE_TEST_SUITE_P(Names, LoaderStart, testing::ValuesIn(kStartCases));

// With no text holder the error is still logged, but the line ends after the bracketed status with
// a CRLF and carries no text.
TEST_F(LoaderTest, AnErrorWithoutATextHolderIsLoggedWithItsStatusAlone) {
    test::LogCapture log;
    EXPECT_EQ(loader_start(loader, "nothing", nullptr, nullptr), LoaderStatusErrorUnknownApp);
    EXPECT_NE(log.text().find("Status [3]\r\n"), std::string::npos) << log.text();
}

// While an application runs, the loader reports itself locked and gives the running application's
// name; with nothing running, the name query returns false.
TEST_F(LoaderTest, OneApplicationAtATimeAndItsNameWhileItRuns) {
    Text name;
    EXPECT_FALSE(loader_get_application_name(loader, name.get()));
    EXPECT_FALSE(loader_is_locked(loader));
    ASSERT_EQ(start_ready("looper"), LoaderStatusOk);
    EXPECT_TRUE(loader_is_locked(loader));
    EXPECT_TRUE(loader_get_application_name(loader, name.get()));
    EXPECT_EQ(std::string(tovi_string_get_cstr(name.get())), "Looper");

    Text text;
    EXPECT_EQ(loader_start(loader, "Orvo", nullptr, text.get()), LoaderStatusErrorAppStarted);
    EXPECT_EQ(text.str(), "Loader is locked, please close the \"Looper\" first");
    // Even an unknown name gets ErrorAppStarted rather than ErrorUnknownApp, so the refusal for a
    // running application comes before the name lookup.
    EXPECT_EQ(loader_start(loader, "missing", nullptr, text.get()), LoaderStatusErrorAppStarted);
    EXPECT_EQ(running(), "Looper");
}

// Stop only asks the application to end. Looper takes the exit signal and ends. Stubborn refuses
// it, so the stop answers ErrorInternal and Stubborn keeps running.
TEST_F(LoaderTest, StopAnswersByWhatRunsAndTheLoaderNeverKills) {
    EXPECT_EQ(loader_stop(loader), LoaderStatusErrorAppNotRunning);

    ASSERT_EQ(start_ready("looper"), LoaderStatusOk);
    EXPECT_EQ(loader_stop(loader), LoaderStatusOk);
    ASSERT_TRUE(wait_idle());

    ASSERT_EQ(start_ready("stubborn"), LoaderStatusOk);
    EXPECT_EQ(loader_stop(loader), LoaderStatusErrorInternal);
    // The pause lets the refused stop settle before the test checks that Stubborn is still the
    // running application.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(running(), "Stubborn");
    // Only the release semaphore ends Stubborn; after it the loader is idle, and a second stop
    // finds nothing to stop.
    tovi_semaphore_release(test_apps::release());
    EXPECT_TRUE(wait_idle());
    EXPECT_EQ(loader_stop(loader), LoaderStatusErrorAppNotRunning);
}

// A stop right after the start reached an application still setting up,
// which the desktop took for a refusal and stopped the system.
TEST_F(LoaderTest, AStopRightAfterTheStartWaitsForTheApplicationToTakeSignals) {
    ASSERT_EQ(loader_start(loader, "Slow", nullptr, nullptr), LoaderStatusOk);
    // Slow waits 200 ms before it sets up its loop, so this stop arrives before Slow can take the
    // exit signal; the stop must still answer Ok and the application must still end.
    EXPECT_EQ(loader_stop(loader), LoaderStatusOk);
    EXPECT_TRUE(wait_idle());
}

// Sleep is blocked while an application runs and allowed again once it stops. The hub sends
// BeforeLoad at each start and Stopped at each end, in that order.
TEST_F(LoaderTest, AnEndedApplicationIsReleasedWithItsEventsLogAndInsomnia) {
    ASSERT_TRUE(tovi_hal_power_sleep_available());
    test::LogCapture log;
    ASSERT_EQ(start_ready("looper"), LoaderStatusOk);
    EXPECT_FALSE(tovi_hal_power_sleep_available());
    EXPECT_EQ(events(), std::vector<LoaderEventType>{LoaderEventTypeApplicationBeforeLoad});
    ASSERT_EQ(loader_stop(loader), LoaderStatusOk);
    ASSERT_TRUE(wait_events(LoaderEventTypeApplicationStopped, 1));
    EXPECT_TRUE(tovi_hal_power_sleep_available());
    EXPECT_FALSE(loader_is_locked(loader));

    // An application that ends by itself: its return code in the log.
    ASSERT_EQ(loader_start(loader, "Quick", nullptr, nullptr), LoaderStatusOk);
    // Quick returns 5 at once, so Stopped arrives without any stop request.
    ASSERT_TRUE(wait_events(LoaderEventTypeApplicationStopped, 2));
    EXPECT_TRUE(tovi_hal_power_sleep_available());
    EXPECT_EQ(events(), (std::vector<LoaderEventType>{
                            LoaderEventTypeApplicationBeforeLoad,
                            LoaderEventTypeApplicationStopped,
                            LoaderEventTypeApplicationBeforeLoad,
                            LoaderEventTypeApplicationStopped,
                        }));
    // Each search starts from the previous match, so the start, the return code and the free-heap
    // line must appear in this order.
    const std::string text = log.text();
    size_t started = text.find("Starting Quick");
    size_t returned = text.find("App returned: 5", started);
    size_t stopped = text.find("Application stopped. Free heap: ", returned);
    EXPECT_NE(started, std::string::npos) << text;
    EXPECT_NE(returned, std::string::npos) << text;
    EXPECT_NE(stopped, std::string::npos) << text;
}

// received is what Recorder should see: nullopt when no argument reached it, whether nullptr was
// passed or the text was empty.
struct ArgsCase {
    const char* label;
    std::string args;
    bool passes_null;  // nullptr instead of the text
    std::optional<std::string> received;
};

class LoaderArgs : public LoaderTest, public testing::WithParamInterface<ArgsCase> {};

// The caller's buffer is overwritten with '#' before Recorder reads its argument. Recorder still
// sees the original text at a different address, which shows it got its own copy.
TEST_P(LoaderArgs, TheApplicationGetsItsOwnCopy) {
    const ArgsCase& args = GetParam();
    std::string caller = args.args;
    ASSERT_EQ(
        loader_start(loader, "recorder", args.passes_null ? nullptr : caller.c_str(), nullptr),
        LoaderStatusOk);
    // The caller's text is gone before the application reads it.
    std::fill(caller.begin(), caller.end(), '#');
    // Recorder blocks on the release semaphore until this point, so it reads its argument only
    // after the overwrite.
    tovi_semaphore_release(test_apps::release());
    ASSERT_TRUE(wait_idle());
    test_apps::Recorded recorded = test_apps::recorded();
    ASSERT_TRUE(recorded.seen);
    EXPECT_EQ(recorded.text, args.received);
    if(args.received) {
        // The addresses are compared only when an argument was expected; with none, Recorder got a
        // null context.
        EXPECT_NE(recorded.context, static_cast<const void*>(caller.c_str()));
    }
}

// Empty shows that an empty text arrives as no argument at all; SeveralKilobytes checks that all
// 6003 bytes are copied whole.
INSTANTIATE_TEST_SUITE_P(
    Texts,
    LoaderArgs,
    testing::Values(ArgsCase{"None", "", true, std::nullopt},
                    ArgsCase{"Empty", "", false, std::nullopt},
                    ArgsCase{"Word", "Status", false, "Status"},
                    ArgsCase{"Quotes", "\"a b\" 'c' \\\"", false, "\"a b\" 'c' \\\""},
                    ArgsCase{"SeveralKilobytes", std::string(6000, 'k') + "end", false,
                             std::string(6000, 'k') + "end"}),
    [](const testing::TestParamInfo<ArgsCase>& info) { return info.param.label; });

// Two firmware threads ask at the same moment: exactly one wins.
TEST_F(LoaderTest, RacingStartsLetExactlyOneWin) {
    // Each racer blocks on the shared semaphore before calling loader_start, so both are parked
    // and then let go together by the two releases below.
    struct Racer {
        Loader* loader;
        ToviSemaphore* go;
        // ErrorInternal appears in neither expected status, so a racer that never stored a result
        // makes the comparison fail.
        std::atomic<LoaderStatus> status{LoaderStatusErrorInternal};
        static int32_t body(void* context) {
            auto* racer = static_cast<Racer*>(context);
            tovi_semaphore_acquire(racer->go, ToviWaitForever);
            racer->status = loader_start(racer->loader, "looper", nullptr, nullptr);
            return 0;
        }
    };
    ToviSemaphore* go = tovi_semaphore_alloc(2, 0);
    Racer racers[2] = {{loader, go}, {loader, go}};
    ToviThread* threads[2];
    for(int i = 0; i < 2; i++) {
        threads[i] = tovi_thread_alloc_ex("Racer", 2048, Racer::body, &racers[i]);
        tovi_thread_start(threads[i]);
    }
    tovi_semaphore_release(go);
    tovi_semaphore_release(go);
    for(ToviThread* thread : threads) {
        tovi_thread_join(thread);
        tovi_thread_free(thread);
    }
    tovi_semaphore_free(go);
    // Sorting makes the comparison independent of which racer won.
    std::vector<LoaderStatus> statuses{racers[0].status, racers[1].status};
    std::sort(statuses.begin(), statuses.end());
    EXPECT_EQ(statuses, (std::vector<LoaderStatus>{LoaderStatusOk, LoaderStatusErrorAppStarted}));
    // Only one BeforeLoad: the losing start never reached loading.
    EXPECT_EQ(events(), std::vector<LoaderEventType>{LoaderEventTypeApplicationBeforeLoad});
}

// loader_lock succeeds only when the loader is free, so a second lock fails. A start under the
// lock is refused with ErrorAppStarted and its own text, which differs from the text given while
// an application runs.
TEST_F(LoaderTest, ALockKeepsApplicationsOutUntilUnlocked) {
    ASSERT_TRUE(loader_lock(loader));
    EXPECT_TRUE(loader_is_locked(loader));
    EXPECT_FALSE(loader_lock(loader));
    Text text;
    EXPECT_EQ(loader_start(loader, "looper", nullptr, text.get()), LoaderStatusErrorAppStarted);
    EXPECT_EQ(text.str(), "Loader is locked, please unlock it first");
    loader_unlock(loader);
    EXPECT_FALSE(loader_is_locked(loader));

    ASSERT_EQ(start_ready("looper"), LoaderStatusOk);
    EXPECT_FALSE(loader_lock(loader));  // an application runs
}

// Each call here must end the process with the matching message.
TEST_F(LoaderTest, MisuseStopsTheSystem) {
    EXPECT_CRASH(loader_unlock(loader), "Loader: unlock without a lock");
    EXPECT_CRASH(loader_start(loader, nullptr, nullptr, nullptr), "tovi_check failed");
    // The service's own messages: an end without an application, an unknown
    // type.
    auto post = [&](LoaderMessageType type) {
        // A message put straight on the service's queue reaches the service's own checks without
        // going through the public calls: an AppClosed with nothing running, and the out-of-range
        // LoaderMessageTypeMax.
        LoaderMessage message{};
        message.type = type;
        tovi_message_queue_put(loader->queue, &message, ToviWaitForever);
        // The long sleep keeps the posting call running while the service thread handles the
        // message, so the stop happens inside the crash check.
        std::this_thread::sleep_for(10s);
    };
    EXPECT_CRASH(post(LoaderMessageTypeAppClosed), "Loader: no application to release");
    EXPECT_CRASH(post(LoaderMessageTypeMax), "Loader: unknown message");
}

}  // namespace
