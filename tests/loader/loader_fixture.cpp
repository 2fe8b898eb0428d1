/*
 * Runs the loader service over the GUI fixture, publishes it as RECORD_LOADER, and records every
 * loader event type with the moment it arrived. Waits for events block on a condition variable,
 * while waits for the loader's state poll it every 2 ms. TearDown undoes SetUp in reverse order:
 * it ends the running application, unsubscribes, withdraws the record and stops the service, then
 * tears down the GUI. DesktopTest adds a published input service, and optionally a desktop that is
 * torn down before the loader and input.
 */
#include "loader_fixture.h"

#include <algorithm>
#include <thread>

#include "tovi/core/record.h"

namespace test {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

}  // namespace

ToviPubSub* loader_hub() {
    static ToviPubSub* hub = tovi_pubsub_alloc();
    return hub;
}

void LoaderTest::SetUpTestSuite() {
    GuiTest::SetUpTestSuite();
    // Before the first test's heap figure: these live for good.
    loader_hub();
    // The hub and the release semaphore are made here, before the first test takes its heap
    // figure, so they are not counted as leaks.
    test_apps::release();
}

void LoaderTest::SetUp() {
    GuiTest::SetUp();
    test_apps::clear_recorded();
    loader_service_ = std::make_unique<LoopService<Loader>>(
        [] { return loader_alloc(loader_hub()); }, loader_free);
    loader = loader_service_->get();
    tovi_record_create(RECORD_LOADER, loader);
    // Subscribing after the record is published means events from every application started in the
    // test are captured.
    subscription_ = tovi_pubsub_subscribe(loader_hub(), on_event, this);
}

void LoaderTest::TearDown() {
    end_application();
    tovi_pubsub_unsubscribe(loader_hub(), subscription_);
    tovi_record_destroy(RECORD_LOADER);
    loader_service_.reset();
    GuiTest::TearDown();
}

void LoaderTest::on_event(const void* message, void* context) {
    auto* self = static_cast<LoaderTest*>(context);
    std::lock_guard guard(self->lock_);
    // This runs on the publishing thread, and the time is taken on arrival, so event_time gaps
    // measure delivery rather than publication.
    self->events_.push_back(static_cast<const LoaderEvent*>(message)->type);
    self->event_times_.push_back(Clock::now());
    self->changed_.notify_all();
}

std::vector<LoaderEventType> LoaderTest::events() {
    std::lock_guard guard(lock_);
    return events_;
}

Clock::time_point LoaderTest::event_time(size_t index) {
    std::lock_guard guard(lock_);
    // An index past the events seen so far gives a default time_point instead of failing.
    return index < event_times_.size() ? event_times_[index] : Clock::time_point{};
}

bool LoaderTest::wait_events(LoaderEventType type,
                             size_t count,
                             std::chrono::milliseconds timeout) {
    std::unique_lock guard(lock_);
    return changed_.wait_for(guard, timeout, [&] {
        // Events seen before the call also count, so `count` is a running total, not the number of
        // new events.
        return static_cast<size_t>(std::count(events_.begin(), events_.end(), type)) >= count;
    });
}

bool LoaderTest::wait_idle(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    // The loader counts as idle once it is no longer locked. The loop gives up when the deadline
    // passes.
    while(loader_is_locked(loader)) {
        if(Clock::now() > deadline) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

bool LoaderTest::wait_running(const std::string& name, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while(running() != name) {
        if(Clock::now() > deadline) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

std::string LoaderTest::running() {
    ToviString* name = tovi_string_alloc();
    std::string result;
    // If no name is available, `result` stays empty, which is what the wait and end helpers treat
    // as nothing running.
    if(loader_get_application_name(loader, name)) result = tovi_string_get_cstr(name);
    tovi_string_free(name);
    return result;
}

void LoaderTest::end_application() {
    std::string name = running();
    if(name.empty()) return;
    // These two are released through the shared semaphore and left to end themselves rather than
    // being stopped through loader_stop. Either way, the test waits until the loader is idle.
    if(name == "Stubborn" || name == "Recorder") {
        tovi_semaphore_release(test_apps::release());
    } else {
        EXPECT_EQ(loader_stop(loader), LoaderStatusOk) << name;
    }
    EXPECT_TRUE(wait_idle()) << name;
}

LoaderStatus LoaderTest::start_ready(const char* name) {
    // The count is read before the start, so wait_ready waits for a readiness signal newer than
    // any earlier application's.
    int ready = test_apps::ready_count();
    LoaderStatus status = loader_start(loader, name, nullptr, nullptr);
    if(status == LoaderStatusOk) {
        EXPECT_TRUE(test_apps::wait_ready(ready));
    }
    return status;
}

void DesktopTest::SetUp() {
    LoaderTest::SetUp();
    input_service_ =
        std::make_unique<LoopService<Input>>([] { return input_alloc(input_hub()); }, input_free);
    tovi_record_create(RECORD_INPUT, input_service_->get());
}

void DesktopTest::TearDown() {
    // The desktop exists only if start_desktop was called. Its record and service go before the
    // loader's teardown, and input goes after it.
    if(desktop_service_) {
        tovi_record_destroy(RECORD_DESKTOP);
        desktop_service_.reset();
    }
    LoaderTest::TearDown();
    tovi_record_destroy(RECORD_INPUT);
    input_service_.reset();
}

void DesktopTest::start_desktop(bool run) {
    // With `run` false, the service is built but its loop waits for run_desktop, so requests can
    // queue up first.
    desktop_service_ = std::make_unique<LoopService<Desktop>>(desktop_alloc, desktop_free, run);
    desktop = desktop_service_->get();
    tovi_record_create(RECORD_DESKTOP, desktop);
}

}  // namespace test
