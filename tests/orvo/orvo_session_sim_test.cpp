// The owner's session on the real simulator, through the world's controls
// only (switch, buttons, encoder): set up an Interval session, start it,
// pause and resume, add time, skip, let the intervals and the session end.
// Each step checks both screens against the goldens in session_goldens/,
// the status lights the coprocessor was told to show, and the sounds the
// speaker played. Screenshots are taken where the animations have come to
// rest or loop slowly, so they repeat almost exactly; the goldens allow a
// few differing pixels (a frame's phase), while distinct screens differ in
// at least 12 % of the front's pixels (the back's set-up screens only in
// 3 %, but their fronts tell them apart).

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "sim_session_test.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// While an interval runs out; the sounds stay reliable at this speed.
constexpr const char* kCountdownClock = "4";
constexpr test::Tolerance kFrontTolerance = {0.08, 64};
// The back panel's picture is dim: its grays differ by small steps. Its
// timer card carries a double-size copy of the animated front.
constexpr test::Tolerance kBackTolerance = {0.06, 8};

const std::string kCard = ORVOBAR_CARD_CONTENT "/apps_assets/orvo/sounds/";

struct Lights {
    unsigned preset, r, g, b;
};
constexpr Lights kLightsOff = {0, 0, 0, 0};
constexpr Lights kLightsWork = {1, 150, 0, 0};
constexpr Lights kLightsRest = {1, 10, 150, 5};

class OrvoSession : public test::SimSessionTest {
protected:
    void SetUp() override {
        SimSessionTest::SetUp();
        for(const char* name : {"countdown_tick", "countdown_finish", "session_completed"}) {
            auto sound = test::sound_load_snd(kCard + name + ".snd", name);
            ASSERT_TRUE(sound) << name;
            references_.push_back(*sound);
        }
    }

    void start_sim() { SimSessionTest::start_sim("Starting Orvo"); }

    void shoot(const std::string& name) {
        SimSessionTest::shoot(ORVO_SESSION_GOLDEN_DIR, name, kFrontTolerance, kBackTolerance);
    }

    // The coprocessor shows `want` within the time-out.
    void expect_lights(const Lights& want, const char* step) {
        test::StatusLights lights;
        const auto deadline = std::chrono::steady_clock::now() + kTimeout;
        for(;;) {
            ASSERT_TRUE(test::status_lights_parse(test::run_ctl(dir_, "lights").output, lights));
            if(lights.preset == want.preset && lights.r == want.r && lights.g == want.g &&
               lights.b == want.b) {
                return;
            }
            if(std::chrono::steady_clock::now() > deadline) break;
            std::this_thread::sleep_for(20ms);
        }
        ADD_FAILURE() << step << ": lights preset " << lights.preset << " r " << lights.r << " g "
                      << lights.g << " b " << lights.b;
    }

    // The sounds played since the last call, by name.
    std::vector<std::string> new_sounds() {
        std::vector<std::string> names;
        const fs::path wav = data_.path() / "audio.wav";
        if(!fs::exists(wav)) return names;
        std::vector<test::HeardSound> heard;
        std::string error;
        EXPECT_TRUE(test::sounds_heard(wav.string(), references_, heard, error)) << error;
        for(size_t i = sounds_seen_; i < heard.size(); i++)
            names.push_back(heard[i].name);
        sounds_seen_ = heard.size();
        return names;
    }

    // The sounds of the last seconds of an interval, once they have all
    // played.
    void expect_sounds(const std::vector<std::string>& want, const char* step) {
        std::vector<std::string> got;
        const auto deadline = std::chrono::steady_clock::now() + kTimeout;
        while(got.size() < want.size() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(100ms);
            for(std::string& name : new_sounds())
                got.push_back(std::move(name));
        }
        EXPECT_EQ(got, want) << step;
    }

    fs::path settings_file() const { return card_path("apps_data/orvo/settings.json"); }
    fs::path card_asset(const std::string& path) const {
        return card_path("apps_assets/orvo/" + path);
    }
    std::string settings_text() const { return read_file(settings_file()); }
    // The firmware starts over; `boots` counts the starts so far.
    void reset(size_t boots) { SimSessionTest::reset(boots, "Starting Orvo"); }
    // Until the settings file holds `text`.
    void await_settings(const std::string& text) { await_file(settings_file(), text); }

    std::vector<test::ReferenceSound> references_;
    size_t sounds_seen_ = 0;
};

const std::vector<std::string> kIntervalEnd = {"countdown_tick", "countdown_tick", "countdown_tick",
                                               "countdown_finish"};

TEST_F(OrvoSession, AnIntervalSessionFromSetUpToItsEnd) {
    ASSERT_NO_FATAL_FAILURE(start_sim());
    await("Loading default settings");
    std::this_thread::sleep_for(2s);  // the logo has dropped in
    shoot("start");
    expect_lights(kLightsOff, "start");

    // Set-up: Work 5 minutes, 2 cycles, demo mode on (the countdown runs in
    // large steps, its last five seconds one by one).
    ctl("encoder 1");
    std::this_thread::sleep_for(500ms);
    ctl("click ok");
    std::this_thread::sleep_for(500ms);
    shoot("setup");
    ctl("click ok");
    std::this_thread::sleep_for(300ms);
    for(const char* command : {"encoder 1", "click ok", "encoder -3", "click ok",  // Work 5
                               "encoder 2", "click ok", "encoder -1", "click ok",  // Cycles 2
                               "encoder 2", "click ok", "encoder 1", "click ok"})  // Demo on
    {
        ctl(command);
        std::this_thread::sleep_for(100ms);
    }
    std::this_thread::sleep_for(300ms);
    shoot("setup_timer");
    ctl("click back");  // saves
    std::this_thread::sleep_for(300ms);
    ctl("encoder 1");
    ctl("click ok");
    std::this_thread::sleep_for(500ms);
    shoot("setup_theme");
    ctl("click back");
    ctl("click back");
    std::this_thread::sleep_for(1500ms);
    shoot("start_again");

    // START: the overview, then the first Work interval.
    ctl("encoder -1");
    std::this_thread::sleep_for(500ms);
    ctl("click ok");
    std::this_thread::sleep_for(1400ms);
    shoot("overview");
    await("Started");
    std::this_thread::sleep_for(1500ms);
    shoot("timer_work");
    expect_lights(kLightsWork, "work");

    // Pause, and resume with Back.
    ctl("click start");
    await("Paused");
    std::this_thread::sleep_for(800ms);
    shoot("paused");
    expect_lights(kLightsOff, "paused");
    ctl("click back");
    await("Resumed");
    expect_lights(kLightsWork, "resumed");

    // Five minutes more, then skip to Rest.
    ctl("encoder 1");
    await("Interval override");
    ctl("click ok");
    await("State changed: Rest");
    std::this_thread::sleep_for(1000ms);
    shoot("timer_rest");
    expect_lights(kLightsRest, "rest");
    EXPECT_TRUE(new_sounds().empty());

    // Rest runs out: ticks and the finish, "REST DONE", then Work waits.
    ctl(std::string("clock ") + kCountdownClock);
    await("Interval ended: Work");
    ctl("clock 1");
    expect_sounds(kIntervalEnd, "end of rest");
    await("Interval ended: Work");
    std::this_thread::sleep_for(4s);
    shoot("next_work");
    expect_lights(kLightsOff, "waiting for work");

    // Start goes on with the second Work interval, which ends the session.
    ctl("click start");
    await("Resumed", 2);
    std::this_thread::sleep_for(1500ms);
    shoot("timer_work_2");
    expect_lights(kLightsWork, "second work");
    ctl(std::string("clock ") + kCountdownClock);
    await("Interval ended: Idle");
    ctl("clock 1");
    expect_sounds(kIntervalEnd, "end of work");
    std::this_thread::sleep_for(2500ms);
    shoot("progress_done");
    expect_lights(kLightsWork, "progress");
    expect_sounds({"session_completed"}, "end of session");
    std::this_thread::sleep_for(1500ms);
    shoot("next_done");
    expect_lights(kLightsOff, "done");

    // Start ends the session on the start screen.
    ctl("click start");
    std::this_thread::sleep_for(1500ms);
    shoot("start_again");
}

TEST_F(OrvoSession, TheSettingsSurviveAResetAndADamagedFileGivesTheDefaults) {
    ASSERT_NO_FATAL_FAILURE(start_sim());
    await("Loading default settings");
    await_settings("\"work_time\":\t20,");

    // Setup, Timer, Work one step up: 25 minutes, saved on the way out.
    for(const char* command : {"encoder 1", "click ok", "click ok", "encoder 1", "click ok",
                               "encoder 1", "click ok", "click back"}) {
        ctl(command);
        std::this_thread::sleep_for(300ms);
    }
    await_settings("\"work_time\":\t25,");
    const std::string saved = settings_text();

    reset(2);
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(count("Loading default settings"), 1u) << "the saved file was not taken";
    EXPECT_EQ(settings_text(), saved);

    // A damaged file: the defaults, said in the log, and written back.
    std::ofstream(settings_file()) << "{\"version\": 0, \"timer\": {\"mode\": ";
    reset(3);
    await("Loading default settings", 2);
    await_settings("\"work_time\":\t20,");
    expect_alive();
}

TEST_F(OrvoSession, KeysInTransitionsSwitchBurstsAndMissingFilesNeverStopIt) {
    ASSERT_NO_FATAL_FAILURE(start_sim());
    // Once the defaults are written: demo mode on, and files the flow shows
    // or plays taken away.
    await_settings("\"work_time\":\t20,");
    std::ofstream(settings_file()) << R"({"version": 0, "timer": {"mode": "interval",
        "time": 20, "work_time": 5, "rest_time": 5, "cycle_count": 2,
        "enable_autostart": false, "enable_demo_mode": true}})";
    for(const char* asset : {"animations/overview_72x16.anim", "animations/start_logo_41x16.anim",
                             "animations/orvo_waiting_72x16.anim", "sounds/countdown_tick.snd",
                             "sounds/countdown_finish.snd"}) {
        ASSERT_TRUE(fs::remove(card_asset(asset))) << asset;
    }
    reset(2);

    // Keys while the screens change: START, then everything at once.
    std::this_thread::sleep_for(500ms);
    for(const char* command : {"click ok", "click start", "click ok", "encoder 3", "click back",
                               "click start", "encoder -2", "click ok"}) {
        ctl(command);
    }
    std::this_thread::sleep_for(3s);
    expect_alive();

    // Away from Orvo and back, quickly, twice over: one new start of Orvo.
    const size_t starts = count("Starting Orvo");
    for(const char* position : {"apps", "orvo", "apps", "orvo"})
        ctl(std::string("switch ") + position);
    await("Starting Orvo", starts + 1);
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(count("Starting Orvo"), starts + 1);
    expect_alive();

    // A whole Rest interval without its sounds and waiting animation.
    ctl_then("click ok", "Started");
    std::this_thread::sleep_for(1500ms);
    ctl_then("click ok", "State changed: Rest");  // skip
    ctl(std::string("clock ") + kCountdownClock);
    await("Interval ended: Work");
    ctl("clock 1");
    std::this_thread::sleep_for(3s);
    shoot("next_work_missing_animation");
    ctl_then("click start", "Resumed");
    expect_lights(kLightsWork, "work after the missing files");
    expect_alive();
}

}  // namespace
