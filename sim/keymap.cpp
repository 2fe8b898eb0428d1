/*
 * Turns single keystrokes on a terminal into coprocessor controls. keymap_start saves the terminal
 * settings, turns off line mode and echo, and starts a detached thread running read_keys. That
 * thread maps each key through control_for, or an arrow sequence directly, and sends the control.
 * keymap_restore puts the saved settings back at most once.
 */
#include "keymap.h"

#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "host_coproc.h"

namespace sim {

const char* const kKeyMapHelp =
    "Keys (when standard input is a terminal):\n"
    "  o b s               click Ok, Back, Start\n"
    "  O B S               hold Ok, Back, Start for one second (a long press)\n"
    "  + or Up arrow       turn the encoder one step up\n"
    "  - or Down arrow     turn the encoder one step down\n"
    "  1 2 3 4 5           mode switch to Orvo, Status, Off, Apps, Settings\n";

namespace {

using namespace std::chrono_literals;

std::atomic<bool> g_changed{false};
termios g_saved;

// The coprocessor's control for one key, or "".
std::string control_for(char key) {
    switch(key) {
    case 'o':
        return "click ok";
    case 'b':
        return "click back";
    case 's':
        return "click start";
    case 'O':
        return "hold ok 1000";
    case 'B':
        return "hold back 1000";
    case 'S':
        return "hold start 1000";
    case '+':
        return "encoder 1";
    case '-':
        return "encoder -1";
    case '1':
        return "switch orvo";
    case '2':
        return "switch status";
    case '3':
        return "switch off";
    case '4':
        return "switch apps";
    case '5':
        return "switch settings";
    }
    return "";
}

void read_keys() {
    // Arrow keys arrive as ESC [ A / ESC [ B.
    int escape = 0;
    for(;;) {
        char key;
        ssize_t got = read(STDIN_FILENO, &key, 1);
        // End of input or a read error ends the thread.
        if(got <= 0) return;
        std::string control;
        if(escape == 0 && key == '\x1b') {
            escape = 1;
            continue;
        }
        if(escape == 1) {
            escape = key == '[' ? 2 : 0;
            continue;
        }
        if(escape == 2) {
            escape = 0;
            if(key == 'A') control = "encoder 1";
            if(key == 'B') control = "encoder -1";
        } else {
            control = control_for(key);
        }
        if(control.empty()) continue;
        // The answer is discarded, and each control may wait up to five seconds before the next
        // key is read.
        std::string answer;
        (void)host::coproc_control(control, answer, 5s);
    }
}

}  // namespace

void keymap_start() {
    if(!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &g_saved) != 0) return;
    // After a firmware reset the terminal is still ours: put back what a
    // shell expects, whatever we found.
    g_saved.c_lflag |= ICANON | ECHO;
    termios keys = g_saved;
    keys.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    // With VMIN 1 and VTIME 0, each read blocks until a single byte arrives.
    keys.c_cc[VMIN] = 1;
    keys.c_cc[VTIME] = 0;
    if(tcsetattr(STDIN_FILENO, TCSANOW, &keys) != 0) return;
    // Set only once the terminal has actually changed, so keymap_restore leaves an untouched
    // terminal alone; the exchange there makes a second restore do nothing.
    g_changed = true;
    std::thread(read_keys).detach();
}

void keymap_restore() {
    if(g_changed.exchange(false)) tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
}

}  // namespace sim
