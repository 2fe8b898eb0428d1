// The simulator's process entry: sets up the board around the processor
// (data folder, clock speed), takes over Ctrl+C, then hands the process's
// main thread to the firmware's reset entry.

#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "back_panel.h"
#include "card_seed.h"
#include "charger_board.h"
#include "control.h"
#include "controls.h"
#include "firmware_main.h"
#include "front_panel.h"
#include "host_coproc.h"
#include "host_kernel.h"
#include "host_platform.h"
#include "host_speaker.h"
#include "keymap.h"
#include "light_board.h"
#include "sim_options.h"
#include "tovi/core/log.h"
#include "tovi_hal_power.h"
#include "usb_source.h"

namespace {

sigset_t stop_signals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

// Blocked here, before any thread exists, so every thread inherits the
// mask and only the waiter ever sees the signals.
void wait_for_stop_in_background() {
    sigset_t signals = stop_signals();
    // A parent may have started us with the signals ignored (a background
    // job of a script does); an ignored signal never reaches sigwait.
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread([signals] {
        int received = 0;
        sigwait(&signals, &received);
        // The firmware has no shutdown; the simulator ends with it.
        host::platform_end("stopped", EXIT_SUCCESS);
    }).detach();
}

// The charger's ship FET can end the board's power: in shipping or shutdown
// mode without USB the simulator ends with exit status 0 after the line
// "orvobar-sim: powered off"; a system power reset restarts the firmware as
// the reset button does.
void attach_charger() {
    sim::charger_attach({
        .power_off =
            [] {
                host::coproc_stop();
                host::platform_end("powered off", host::kBoardEndPoweredOff);
            },
        .power_reset = [] { tovi_hal_power_reset(); },
    });
}

// The radio coprocessor's program sits beside the simulator's.
void start_coprocessor() {
    std::error_code failure;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", failure);
    std::filesystem::path program = self.parent_path() / "orvobar-coproc";
    if(failure || !std::filesystem::exists(program)) {
        fprintf(stderr, "orvobar-sim: no %s: running without the radio coprocessor\n",
                program.c_str());
        return;
    }
    host::coproc_start({program.string()});
}

// One simulator per data folder: before anything in it is touched, so that a
// second one leaves the first's control socket and files alone.
bool take_data_folder(const std::string& data_dir) {
    std::string error;
    if(host::platform_lock_data_dir(data_dir, error)) return true;
    fprintf(stderr, "orvobar-sim: %s\n", error.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    sim::Options options;
    std::string error;
    switch(sim::parse_options(argc, argv, options, error)) {
    case sim::ParseResult::Run:
        break;
    case sim::ParseResult::Help:
        fputs(sim::kUsage, stdout);
        fputs(sim::kKeyMapHelp, stdout);
        return EXIT_SUCCESS;
    case sim::ParseResult::Error:
        fprintf(stderr, "orvobar-sim: %s\n\n%s", error.c_str(), sim::kUsage);
        return EXIT_FAILURE;
    }

    std::error_code failure;
    std::filesystem::create_directories(options.data_dir, failure);
    if(failure) {
        fprintf(stderr, "orvobar-sim: cannot use %s: %s\n", options.data_dir.c_str(),
                failure.message().c_str());
        return EXIT_FAILURE;
    }
    if(!take_data_folder(options.data_dir)) return EXIT_FAILURE;
    if(!options.card_content.empty()) sim::card_content_set_folder(options.card_content);

    // First: every thread started after this inherits the blocked signals.
    wait_for_stop_in_background();
    sim::register_controls();
    if(!sim::control_start(sim::control_socket_path(options.data_dir), error)) {
        fprintf(stderr, "orvobar-sim: %s\n", error.c_str());
        return EXIT_FAILURE;
    }
    sim::card_seed_if_fresh(options.data_dir);
    host_platform_set_data_dir(options.data_dir.c_str());
    ToviLogLevel log_level = ToviLogLevelDefault;
    if(!options.log_level.empty())
        tovi_log_level_from_string(options.log_level.c_str(), &log_level);
    host_platform_set_log_level(log_level);
    host_clock_set_scale(options.time_scale);
    if(options.speaker) host::speaker_enable();
    host::platform_set_end_handler(sim::keymap_restore);
    attach_charger();
    sim::back_panel_attach(sim::BackPanelFrameSignal::Running);
    sim::front_panel_attach();
    sim::light_sensor_attach();
    start_coprocessor();
    sim::usb_source_start();
    sim::keymap_start();
    firmware_main();
}
