/*
 * Turns the simulator's command line into an Options value, and supplies the usage text and the
 * default data folder that main relies on. parse_options starts from default_data_dir, then walks
 * getopt_long over the long options, checking the time scale and log level as each arrives. It
 * stops at the first problem with a message in `error`, or at the first --help, so a later option
 * is never looked at. main prints kUsage for both Help and Error.
 */
#include "sim_options.h"

#include <getopt.h>

#include <cstdlib>

#include "time_scale.h"

namespace sim {

// The limits and level names given here are the ones parse_time_scale and is_log_level_name check,
// so a change to either belongs in both places.
const char* const kUsage =
    "Usage: orvobar-sim [options]\n"
    "\n"
    "Runs the ORVO Bar firmware on this computer. The log goes to standard\n"
    "output; Ctrl+C ends the simulator.\n"
    "\n"
    "Options:\n"
    "  --data DIR          folder for what the simulated board keeps between runs,\n"
    "                      created if missing (default: $XDG_STATE_HOME/orvobar-sim\n"
    "                      or ~/.local/state/orvobar-sim)\n"
    "  --time-scale N      run the clock N times faster than real time, from 0.01\n"
    "                      to 1000 (default 1); the coprocessor follows it\n"
    "  --log-level LEVEL   log level of every boot: none, error, warn, info, debug or\n"
    "                      trace (default: debug when the battery-backed memory's\n"
    "                      debug flag is set, else info)\n"
    "  --card-content DIR  default files of a new card and of `card-seed` (default:\n"
    "                      the card content built with the simulator)\n"
    "  --speaker           also play the sound through this computer's speakers\n"
    "                      (with aplay or sox's play; nothing without them); the\n"
    "                      data folder's audio.wav is written either way\n"
    "  -h, --help          show this text\n"
    "\n"
    "The simulator listens for controls (keys, SD card, reset...) on the socket\n"
    "DIR/control.sock; orvobar-ctl is its client (orvobar-ctl help lists them).\n";

std::string default_data_dir() {
    // An empty XDG_STATE_HOME counts as unset, so "XDG_STATE_HOME=" falls through to HOME.
    if(const char* state = getenv("XDG_STATE_HOME"); state && *state) {
        return std::string(state) + "/orvobar-sim";
    }
    const char* home = getenv("HOME");
    // Without HOME, or with it empty, the folder is relative to the working directory:
    // "./.local/state/orvobar-sim".
    return std::string(home && *home ? home : ".") + "/.local/state/orvobar-sim";
}

namespace {

// Names match exactly, lower case only: "INFO" or "Info" is refused.
bool is_log_level_name(const std::string& name) {
    for(const char* level : {"none", "error", "warn", "info", "debug", "trace"}) {
        if(name == level) return true;
    }
    return false;
}

}  // namespace

ParseResult parse_options(int argc, char** argv, Options& options, std::string& error) {
    // The last field is what getopt_long returns for each option; the switch below keys on those
    // letters.
    static const option kLongOptions[] = {
        {"data", required_argument, nullptr, 'd'},
        {"time-scale", required_argument, nullptr, 's'},
        {"log-level", required_argument, nullptr, 'l'},
        {"card-content", required_argument, nullptr, 'c'},
        {"speaker", no_argument, nullptr, 'a'},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    // Set before the scan so a later --data replaces it, and an empty --data value is still caught
    // after the loop.
    options.data_dir = default_data_dir();
    // getopt prints its own complaints; ours go through `error` only.
    opterr = 0;
    // Restarts getopt's scan at argv[1], past the program name, since getopt keeps its position in
    // globals between calls.
    optind = 1;
    int option;
    // The leading ':' makes a missing value come back as ':' instead of '?'. Only -h has a short
    // form, so "-d DIR" is an unknown option.
    while((option = getopt_long(argc, argv, ":h", kLongOptions, nullptr)) != -1) {
        switch(option) {
        case 'd':
            options.data_dir = optarg;
            break;
        case 's':
            // On failure time_scale keeps its value; "0.001", "1e4" and "fast" all end here.
            if(!parse_time_scale(optarg, options.time_scale)) {
                error = "--time-scale needs a number from 0.01 to 1000";
                return ParseResult::Error;
            }
            break;
        case 'l':
            if(!is_log_level_name(optarg)) {
                error = "--log-level needs one of none, error, warn, info, debug, trace";
                return ParseResult::Error;
            }
            options.log_level = optarg;
            break;
        case 'c':
            options.card_content = optarg;
            break;
        case 'a':
            options.speaker = true;
            break;
        case 'h':
            return ParseResult::Help;
        case ':':
            // After a missing value optind has already moved past the option, so argv[optind - 1]
            // is the option itself, e.g. "--data".
            error = std::string(argv[optind - 1]) + " needs a value";
            return ParseResult::Error;
        default:
            error = std::string("unknown option ") + argv[optind - 1];
            return ParseResult::Error;
        }
    }
    // getopt_long moves plain words behind the options, so any left over at optind is a stray
    // argument such as "foo".
    if(optind < argc) {
        error = std::string("unexpected argument ") + argv[optind];
        return ParseResult::Error;
    }
    // default_data_dir never returns an empty string, so only an explicit "--data ''" or "--data="
    // reaches this.
    if(options.data_dir.empty()) {
        error = "--data needs a folder";
        return ParseResult::Error;
    }
    return ParseResult::Run;
}

}  // namespace sim
