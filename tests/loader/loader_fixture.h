#pragma once

// The loader service over the real GUI (GuiTest) with the test's own
// application tables (test_apps.h), and the desktop on top of it with the
// real input service over the input hub stand-in.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gui_fixture.h"
#include "services/desktop/desktop_i.h"
#include "services/input/input_i.h"
#include "services/loader/loader_i.h"
#include "test_apps.h"
#include "test_runtime.h"

namespace test {

// The loader's hub, made once per process (hubs are never freed).
ToviPubSub* loader_hub();

class LoaderTest : public GuiTest {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // The loader's events seen so far, in order, and when each was seen.
    std::vector<LoaderEventType> events();
    std::chrono::steady_clock::time_point event_time(size_t index);
    // True once `count` events of `type` have been seen.
    bool wait_events(LoaderEventType type,
                     size_t count,
                     std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // True once the loader runs nothing.
    bool wait_idle(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // True once `name` runs.
    bool wait_running(const std::string& name,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // The running application's name, or "" when none runs.
    std::string running();
    // Ends whatever runs (a Stubborn is released).
    void end_application();
    // Starts "looper" or "stubborn" and waits until it handles signals.
    LoaderStatus start_ready(const char* name);

    Loader* loader = nullptr;

private:
    static void on_event(const void* message, void* context);

    std::unique_ptr<LoopService<Loader>> loader_service_;
    ToviPubSubSubscription* subscription_ = nullptr;
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<LoaderEventType> events_;
    std::vector<std::chrono::steady_clock::time_point> event_times_;
};

class DesktopTest : public LoaderTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The desktop service, its record published; its loop runs at once or
    // when `run_desktop` is called.
    void start_desktop(bool run = true);
    void run_desktop() { desktop_service_->run(); }

    Desktop* desktop = nullptr;

private:
    std::unique_ptr<LoopService<Input>> input_service_;
    std::unique_ptr<LoopService<Desktop>> desktop_service_;
};

}  // namespace test
