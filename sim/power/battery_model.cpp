/*
 * Maps state of charge to open-circuit voltage by linear interpolation over a 21-point curve in 5
 * % steps. It inverts that map to set the charge from a voltage, counts charge in mAh, and adds a
 * resistive drop for the terminal voltage.
 */
#include "battery_model.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace sim {
namespace {

// Millivolts at 0 %, 5 %, ... 100 %: the board's discharge curve at a low
// current, the same shape the firmware's battery gauge expects.
constexpr std::array<double, 21> kCurve = {2600, 2973, 3117, 3213, 3309, 3394, 3462,
                                           3528, 3575, 3644, 3707, 3757, 3799, 3835,
                                           3872, 3929, 3989, 4036, 4061, 4086, 4200};
constexpr double kStep = 1.0 / (kCurve.size() - 1);
constexpr double kSecondsPerHour = 3600;

}  // namespace

void BatteryModel::set_level_percent(double percent) {
    state_of_charge_ = std::clamp(percent / 100, 0.0, 1.0);
}

double BatteryModel::open_circuit_mv() const {
    // Capping the index at 19 lets a full battery (1.0 / 0.05 = 20) use the last segment with
    // within = 1, giving 4200 mV.
    size_t index = std::min(static_cast<size_t>(state_of_charge_ / kStep), kCurve.size() - 2);
    double within = state_of_charge_ / kStep - static_cast<double>(index);
    return kCurve[index] + (kCurve[index + 1] - kCurve[index]) * within;
}

void BatteryModel::set_open_circuit_mv(double mv) {
    mv = std::clamp(mv, kCurve.front(), kCurve.back());
    size_t index = 0;
    // Stops at the last segment, so 4200 mV maps to index 19 with within 1; 3740 mV stops at index
    // 10 (3707) with within 33/50, about 53.3 %.
    while(index + 2 < kCurve.size() && mv >= kCurve[index + 1])
        index++;
    double within = (mv - kCurve[index]) / (kCurve[index + 1] - kCurve[index]);
    state_of_charge_ = std::clamp((static_cast<double>(index) + within) * kStep, 0.0, 1.0);
}

double BatteryModel::terminal_mv(double current_ma) const {
    // mA times ohms is mV.
    return open_circuit_mv() + current_ma * kInternalResistanceOhm;
}

double BatteryModel::current_for_terminal_mv(double terminal_mv) const {
    return (terminal_mv - open_circuit_mv()) / kInternalResistanceOhm;
}

void BatteryModel::integrate(double current_ma, double seconds) {
    // mA times hours: 1000 mA for 36 s adds 10 mAh, half a percent of 2000 mAh.
    double charge_mah = current_ma * seconds / kSecondsPerHour;
    state_of_charge_ = std::clamp(state_of_charge_ + charge_mah / kCapacityMah, 0.0, 1.0);
}

}  // namespace sim
