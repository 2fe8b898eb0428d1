#pragma once

// A single lithium cell for the charger model, kept small on purpose:
// - a capacity (kCapacityMah) and a state of charge integrated from the
//   current that flows in (positive) or out (negative);
// - an open-circuit voltage from the state of charge, interpolated on a
//   discharge curve taken at a low current (2600 mV empty to 4200 mV full);
// - a terminal voltage that rises above it while charging and sags below it
//   while discharging by the current times kInternalResistanceOhm.
// No temperature, ageing or relaxation. Not thread-safe: the charger model
// holds its lock around it.

#include <cstdint>

namespace sim {

class BatteryModel {
public:
    static constexpr double kCapacityMah = 2000;
    static constexpr double kInternalResistanceOhm = 0.1;
    static constexpr uint32_t kEmptyMv = 2600;
    static constexpr uint32_t kFullMv = 4200;

    bool present() const { return present_; }
    void set_present(bool present) { present_ = present; }

    // 0 (empty) to 100 (full).
    double level_percent() const { return state_of_charge_ * 100; }
    void set_level_percent(double percent);

    // The open-circuit voltage for the state of charge.
    double open_circuit_mv() const;
    // Sets the state of charge whose open-circuit voltage is `mv`, which
    // lies from kEmptyMv to kFullMv.
    void set_open_circuit_mv(double mv);

    // The voltage at the terminals with `current_ma` flowing in.
    double terminal_mv(double current_ma) const;
    // The current that flowing in puts `terminal_mv` on the terminals.
    double current_for_terminal_mv(double terminal_mv) const;

    // `current_ma` flows in for `seconds`; the charge stays within 0..100 %.
    void integrate(double current_ma, double seconds);

private:
    bool present_ = true;
    double state_of_charge_ = 0.5;  // 0..1
};

}  // namespace sim
