#pragma once

// The simulator's command line.

#include <string>

namespace sim {

struct Options {
    std::string data_dir;  // what the board keeps between runs
    double time_scale = 1.0;
    // A log level name (none, error, warn, info, debug, trace) that wins over
    // the battery-backed debug flag; empty: the flag decides.
    std::string log_level;
    // The default content of a new card; empty: the one built with the
    // simulator.
    std::string card_content;
    // Also play what the audio interface sends through this computer's
    // speakers (aplay or sox's play, when installed).
    bool speaker = false;
};

enum class ParseResult {
    Run,
    Help,   // the usage text was asked for
    Error,  // a message is in `error`
};

ParseResult parse_options(int argc, char** argv, Options& options, std::string& error);

// The option list, for --help and after an error.
extern const char* const kUsage;

// $XDG_STATE_HOME/orvobar-sim, else ~/.local/state/orvobar-sim.
std::string default_data_dir();

}  // namespace sim
