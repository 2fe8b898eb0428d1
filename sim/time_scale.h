#pragma once

// The speed of the simulated world's clock, shared by the simulator and the
// coprocessor program that lives in the same world. Above 1000 a tick is a
// microsecond of real time and the board's timing no longer holds; below
// 0.01 nothing useful happens in a test's lifetime.

#include <cmath>
#include <cstdlib>

namespace sim {

constexpr double kMinTimeScale = 0.01;
constexpr double kMaxTimeScale = 1000;

// A finite number in [kMinTimeScale, kMaxTimeScale], and nothing else.
inline bool parse_time_scale(const char* text, double& scale) {
    char* end = nullptr;
    double value = strtod(text, &end);
    if(end == text || *end != '\0' || !std::isfinite(value) || value < kMinTimeScale ||
       value > kMaxTimeScale) {
        return false;
    }
    scale = value;
    return true;
}

}  // namespace sim
