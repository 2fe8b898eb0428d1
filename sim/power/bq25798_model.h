#pragma once

// The BQ25798 charger as the firmware meets it on the I2C bus: a register
// file behind an auto-incrementing register pointer, with the registers the
// board's charger driver uses given their meaning, over a small charging
// and battery model. Written from the chip's register meanings, apart from
// the driver, so that the two check each other.
//
// Registers:
// - Configuration (REG00..REG18, masks REG28..REG2D, ADC control REG2E..30)
//   read back what was written. Their defaults: REG01 4200 mV, REG03
//   1000 mA, REG06 3000 mA, REG08 120 mA pre-charge, REG09 200 mA
//   termination, REG0F 0xA2 (EN_CHG, EN_TERM), REG10 0x85, REG11 0x40,
//   REG14 0x16, REG17 0x7A, REG18 0x54, REG2E 0x30 (ADC off).
// - REG09 bit 6 (REG_RST) puts every register back to its default.
// - REG11 SDRV_CTRL (bits 2:1): shutdown (1) and ship mode (2) cut the
//   board's power once VBUS is absent (at once when it is, or when it goes),
//   and the chip stops answering until plugging in wakes it; system power
//   reset (3) power-cycles the board at once. The 10 s delay of
//   SDRV_DLY = 0 is not modelled: the action is immediate.
// - Status REG1B..1F: VBUS present, AC1 present and power good (REG1B bits
//   0, 1, 3) and input current regulation (bit 7); charge state (REG1C bits
//   7:5: 1 trickle, 2 pre-charge, 3 fast, 4 taper, 7 termination done; top-
//   off needs the top-off timer, which is not modelled), VBUS type (bits 4:1:
//   SDP up to 500 mA of supply, else unknown adapter) and BC1.2 done (bit 0);
//   battery present (REG1D bit 0).
// - Faults REG20..21: set by the world. Any fault stops charging.
// - Flags REG22..27 are set by events and cleared when read: VBUS plugged or
//   unplugged (REG22 bits 0, 1, 3; REG23 bits 0, 4), input current
//   regulation (REG22 bit 7), battery presence (REG23 bit 1), charge state
//   (REG23 bit 7), faults (REG26..27). A flag that comes up while its mask
//   bit (REG28..2D, same layout) is clear pulses the interrupt line.
// - ADC REG31.. (IBUS, IBAT, VBUS, VAC1) and REG3B.. (VBAT, VSYS, TS, TDIE),
//   16 bits high byte first, refreshed at every access while REG2E bit 7
//   (ADC_EN) is set and frozen while it is clear.
// - Part information REG48: PN 3, DEV_REV 1.
// Reads of other registers answer 0; writes to read-only ones are ignored.
//
// Physics, advanced lazily at every access in steps of at most a second of
// the model's clock (the board passes the firmware's scaled clock):
// - The board's load (world-set) comes from USB when VBUS is present, else
//   from the battery.
// - With VBUS present, the input may deliver min(REG06, the supply's
//   current) at VBUS; converted at 90 % efficiency to the battery's voltage.
// - Charging (VBUS, EN_CHG, battery present, no fault, not HIZ): trickle
//   100 mA below 2200 mV (below this battery's curve), pre-charge (REG08)
//   below 71.4 % of REG01, then REG03 (fast) until the terminal reaches
//   REG01, then the current that holds it there (taper), ending below the
//   termination current (REG09) when EN_TERM is set. After termination charging restarts when the
//   open-circuit voltage falls 200 mV below REG01. What the input cannot
//   supply beyond the load limits the charge current (IINDPM); a load above
//   the input draws the rest from the battery.
// - Die temperature: 25 °C plus 8 °C per ampere through the converter. The
//   battery's thermistor stays at 25 °C (10 kΩ, B 3380 behind the charger's
//   5.23 kΩ / 31.6 kΩ bias).
// - A missing battery and no VBUS leaves the board running (the model does
//   not cut power for it).
//
// Thread-safe: the firmware's transfers and the world's controls come from
// different threads. The hooks are called without the model's lock held.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <span>

#include "battery_model.h"
#include "host_i2c.h"
#include "usb_supply.h"

namespace sim {

class Bq25798Model : public host::I2cDevice {
public:
    static constexpr size_t kRegisterCount = 0x49;

    // Microseconds of the board's clock.
    using Clock = std::function<uint64_t()>;

    struct Hooks {
        // The interrupt line pulses low (the chip's open-drain INT).
        std::function<void()> interrupt;
        // The board loses its power (ship or shutdown mode without VBUS).
        std::function<void()> power_off;
        // The board's power is cycled (system power reset).
        std::function<void()> power_reset;
    };

    enum class ChargeState : uint8_t {
        NotCharging = 0,
        Trickle = 1,
        PreCharge = 2,
        Fast = 3,
        Taper = 4,
        TopOff = 6,
        Done = 7,
    };

    // What the world sees, for the controls and tests; reading it has no
    // effect on the chip (flags are not cleared).
    struct State {
        std::array<uint8_t, kRegisterCount> registers;
        bool missing;
        std::map<uint8_t, uint8_t> stuck;
        UsbSupply supply;
        uint32_t load_ma;
        bool adc_enabled;
        bool charge_enabled;
        uint32_t input_current_limit_ma;
        uint32_t charge_current_limit_ma;
        uint32_t charge_voltage_limit_mv;
        ChargeState charge_state;
        bool input_current_limited;
        bool battery_present;
        double battery_level_percent;
        double battery_mv;  // at the terminals
        double battery_open_circuit_mv;
        double battery_current_ma;  // positive while charging
        double input_current_ma;
        bool powered_off;
    };

    Bq25798Model(Clock clock, Hooks hooks);

    // host::I2cDevice: refused while the chip is missing or the board is off.
    bool write(std::span<const uint8_t> data) override;
    bool read(std::span<uint8_t> data) override;

    // The world.
    void set_supply(const UsbSupply& supply);
    void set_battery_present(bool present);
    void set_battery_level_percent(double percent);
    // From BatteryModel::kEmptyMv to kFullMv: the open-circuit voltage.
    void set_battery_open_circuit_mv(double mv);
    void set_load_ma(uint32_t load_ma);

    // Faults: the chip does not answer; a register reads `value` whatever it
    // holds (writes still reach it); the fault status bits (REG20, REG21).
    void set_missing(bool missing);
    void set_stuck(uint8_t reg, std::optional<uint8_t> value);
    void set_fault_bits(uint8_t fault_0, uint8_t fault_1);
    // Every fault above off.
    void clear_faults();

    State state();

    static const char* charge_state_name(ChargeState state);

private:
    // What flows while nothing changes.
    struct Flow {
        ChargeState state = ChargeState::NotCharging;
        double battery_ma = 0;  // positive while charging
        double input_ma = 0;
        bool input_limited = false;
    };

    // What a call must do once the lock is released.
    struct Actions {
        bool interrupt = false;
        bool power_off = false;
        bool power_reset = false;
    };

    void reset_registers();
    uint16_t reg16(uint8_t reg) const;
    void put16(uint8_t reg, uint16_t value);
    bool bit(uint8_t reg, unsigned index) const;

    void advance();
    Flow flow() const;
    double input_available_ma() const;
    void refresh_status(Actions& actions);
    void refresh_adc();
    void raise_flags(uint8_t flag_reg, uint8_t bits, Actions& actions);
    void store(uint8_t reg, uint8_t value, Actions& actions);
    void apply_ship_fet(Actions& actions);
    void run(const Actions& actions);

    const Clock clock_;
    const Hooks hooks_;

    std::mutex lock_;
    std::array<uint8_t, kRegisterCount> registers_{};
    uint8_t pointer_ = 0;
    bool missing_ = false;
    std::map<uint8_t, uint8_t> stuck_;
    bool powered_off_ = false;

    BatteryModel battery_;
    UsbSupply supply_;
    uint32_t load_ma_ = 100;
    Flow flow_;
    bool terminated_ = false;
    uint64_t last_us_;
};

}  // namespace sim
