/*
 * Defines the applications the loader tests start and every QUINTOR_* table that lists them. The
 * application bodies report back through shared state. Looper and Stubborn raise an atomic ready
 * count once their signal handling is in place. Recorder and Message store the argument they got
 * under a mutex. Stubborn and Recorder block on one process-wide release semaphore that the tests
 * give. Tests read this state through ready_count, wait_ready, recorded and clear_recorded.
 */
#include "test_apps.h"

#include <array>
#include <chrono>
#include <thread>

#include "applications.h"
#include "services/gui/app_screen.h"
#include "system/message/message_app.h"
#include "tovi/core/event_loop.h"
#include "tovi/core/kernel.h"
#include "tovi/core/thread.h"

namespace test_apps {

namespace {

// Guards last, which application threads write and the test thread reads.
std::mutex lock;
Recorded last;

// A null context is recorded as no text. Otherwise the C string is copied at once, and the pointer
// is kept only so tests can compare addresses.
void record(void* context) {
    std::lock_guard guard(lock);
    last.context = context;
    last.text =
        context ? std::optional<std::string>(static_cast<const char*>(context)) : std::nullopt;
    last.seen = true;
}

int32_t quick(void*) {
    return kQuickReturnCode;
}

std::atomic<int> ready{0};

void count_ready(void*) {
    ready++;
}

// Looper counts itself ready only from inside its running loop, the point from which a stop
// request can end it.
int32_t looper(void*) {
    ToviEventLoop* loop = tovi_event_loop_alloc();
    // Runs inside the loop, once it handles the exit signal.
    tovi_event_loop_pend_callback(loop, count_ready, nullptr);
    tovi_event_loop_run(loop);  // the loop's own handling of the exit signal
    tovi_event_loop_free(loop);
    return 0;
}

// Takes its time before it reaches its loop, as an application that loads
// its screen does.
int32_t slow(void* context) {
    tovi_delay_ms(200);
    return looper(context);
}

bool refuse(uint32_t, void*, void*) {
    return false;
}

int32_t stubborn(void*) {
    // The callback is set before the ready count rises. Once a test sees Stubborn ready, every
    // later signal is refused.
    tovi_thread_set_signal_callback(tovi_thread_get_current(), refuse, nullptr);
    count_ready(nullptr);
    tovi_semaphore_acquire(release(), ToviWaitForever);
    return 0;
}

// Recorder records only after it is released, so the test can change its own copy of the argument
// first.
int32_t recorder(void* context) {
    tovi_semaphore_acquire(release(), ToviWaitForever);
    record(context);
    return 0;
}

// Message keeps its argument, then runs the real message application with it.
int32_t message(void* context) {
    record(context);
    return message_app(context);
}

// The desktop's default for the Orvo position: a screen that draws and ends
// on Back or the exit signal. The real application has its own tests.
int32_t orvo_stand_in(void*) {
    return app_screen_show_text("Orvo", "Orvo");
}

constexpr QuintorInternalApplication row(ToviThreadCallback body,
                                         const char* name,
                                         const char* appid) {
    return {body, name, appid, 4096, QuintorInternalApplicationFlagDefault};
}

constexpr std::array<QuintorInternalApplication, 0> kServices{};
constexpr std::array<QuintorInternalApplication, 0> kSettingsApps{};
// Message is the only system application; the service, settings, debug, CLI and start-hook tables
// are empty.
constexpr auto kSystemApps = std::to_array({row(message, "Message", "message")});
constexpr std::array<QuintorInternalApplication, 0> kDebugApps{};
constexpr auto kApps = std::to_array({
    row(orvo_stand_in, "Orvo", "orvo"),
    row(quick, "Quick", "quick"),
    row(looper, "Looper", "looper"),
    row(slow, "Slow", "slow"),
    row(stubborn, "Stubborn", "stubborn"),
    row(recorder, "Recorder", "recorder"),
});
constexpr std::array<QuintorInternalCommandApplication, 0> kCliCommands{};
constexpr std::array<QuintorInternalOnStartHook, 0> kOnSystemStart{};

}  // namespace

// A function-local static: the semaphore is created on first use and kept for the rest of the
// process.
ToviSemaphore* release() {
    static ToviSemaphore* semaphore = tovi_semaphore_alloc(1, 0);
    return semaphore;
}

int ready_count() {
    return ready;
}

// Polls every millisecond for up to 10 seconds. Read ready_count before starting the application,
// because only a count above ready_before succeeds.
bool wait_ready(int ready_before) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while(ready <= ready_before) {
        if(std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

Recorded recorded() {
    std::lock_guard guard(lock);
    return last;
}

void clear_recorded() {
    std::lock_guard guard(lock);
    last = {};
}

}  // namespace test_apps

using namespace test_apps;

extern "C" {

// constinit sets the pointers and counts at compile time, before any static constructor could read
// them.
constinit const QuintorInternalApplication* const QUINTOR_SERVICES = kServices.data();
constinit const size_t QUINTOR_SERVICES_COUNT = kServices.size();
constinit const QuintorInternalApplication* const QUINTOR_SETTINGS_APPS = kSettingsApps.data();
constinit const size_t QUINTOR_SETTINGS_APPS_COUNT = kSettingsApps.size();
constinit const QuintorInternalApplication* const QUINTOR_SYSTEM_APPS = kSystemApps.data();
constinit const size_t QUINTOR_SYSTEM_APPS_COUNT = kSystemApps.size();
constinit const QuintorInternalApplication* const QUINTOR_DEBUG_APPS = kDebugApps.data();
constinit const size_t QUINTOR_DEBUG_APPS_COUNT = kDebugApps.size();
constinit const QuintorInternalApplication* const QUINTOR_APPS = kApps.data();
constinit const size_t QUINTOR_APPS_COUNT = kApps.size();
constinit const QuintorInternalCommandApplication* const QUINTOR_CLI_COMMANDS = kCliCommands.data();
constinit const size_t QUINTOR_CLI_COMMANDS_COUNT = kCliCommands.size();
constinit const QuintorInternalOnStartHook* const QUINTOR_ON_SYSTEM_START = kOnSystemStart.data();
constinit const size_t QUINTOR_ON_SYSTEM_START_COUNT = kOnSystemStart.size();
const char QUINTOR_AUTORUN_APP_NAME[] = "";

}  // extern "C"
