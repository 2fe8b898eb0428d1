#pragma once

// Shared by the audio suites: the amplifier's control line as the board sees
// it, and sox run to completion.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "host_gpio.h"
#include "tovi_hal_gpio.h"

namespace test {

// Watches what the processor drives on gpio_audio_en while it lives:
// rising edges (the amplifier's power-on pulses), falls to low, and the
// power-offs: a fall once a whole train of `pulses` has been given.
class AmplifierLine {
public:
    explicit AmplifierLine(int pulses = 4);
    ~AmplifierLine();
    AmplifierLine(const AmplifierLine&) = delete;
    AmplifierLine& operator=(const AmplifierLine&) = delete;

    int rising_edges() const;
    int falls() const;
    int power_offs() const;
    // True once the amplifier has been powered off `count` times in all.
    bool wait_for_power_offs(int count, std::chrono::seconds patience = std::chrono::seconds(20));

private:
    mutable std::mutex lock_;
    std::condition_variable changed_;
    const int pulses_;
    bool high_ = false;
    int rising_edges_ = 0;
    int falls_ = 0;
    int pulses_since_off_ = 0;
    int power_offs_ = 0;
};

// Runs sox with `arguments` and waits for it; true when it exited with 0.
bool run_sox(const std::vector<std::string>& arguments);

// Raw signed 16-bit little-endian samples of a host file; an odd trailing
// byte becomes the low byte of one more sample.
std::vector<int16_t> read_samples(const std::string& path);

}  // namespace test
