#pragma once

// The display test applications' screen: test patterns on one display, cycled
// with Up and Down, the display's brightness stepped with Ok (brighter) and
// Start (dimmer), and the pattern's name and the key hints on the other
// display. The brightness setting in force at the start is put back at the
// end. C++ only.

#include <cstddef>
#include <cstdint>
#include <span>

#include "display_pattern.h"
#include "services/gui/gui.h"

namespace app_kit {

struct DisplayTestTarget {
    GuiDisplayId display;
    std::span<const DisplayPattern> patterns;
    const char* record;  // the display service's
    uint8_t (*get_brightness)(void* service);
    void (*set_brightness)(void* service, uint8_t brightness);
};

// The body of a display test application; returns 0.
int32_t run_display_test(const DisplayTestTarget& target);

}  // namespace app_kit
