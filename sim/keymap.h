#pragma once

// The simulator's own terminal as the device's controls, when standard
// input is a terminal: single keys press the buttons, turn the encoder and
// move the mode switch (kKeyMapHelp lists them).

namespace sim {

extern const char* const kKeyMapHelp;

// Reads keys in a thread of its own; does nothing when standard input is
// not a terminal.
void keymap_start();

// Puts the terminal's line mode and echo back; safe from any thread and
// when nothing was started.
void keymap_restore();

}  // namespace sim
