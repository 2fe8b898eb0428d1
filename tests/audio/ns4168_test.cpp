// The NS4168 driver on the board's amplifier line: the line low and pushed
// at init, one rising edge per step of the filter's pulse count at power-on,
// the settling time, and low again at power-off.

#include <gtest/gtest.h>

#include "audio_test_support.h"
#include "host_gpio.h"
#include "ns4168.h"
#include "test_runtime.h"
#include "tovi/core/kernel.h"

namespace {

struct FilterCase {
    Ns4168Hpf hpf;
    int pulses;
};

class Ns4168PowerOn : public testing::TestWithParam<FilterCase> {};

TEST_P(Ns4168PowerOn, GivesOneRisingEdgePerPulseOfTheFilterThenSettles) {
    NS4168* amplifier = ns4168_alloc(&gpio_audio_en);
    ns4168_init(amplifier);
    EXPECT_EQ(host::gpio_mode(&gpio_audio_en), GpioModeOutputPushPull);
    EXPECT_EQ(host::gpio_drive(&gpio_audio_en), host::GpioDrive::Low);

    test::AmplifierLine line;
    const uint32_t start = tovi_get_tick();
    ns4168_power_on(amplifier, GetParam().hpf);
    EXPECT_GE(tovi_get_tick() - start, 10u) << "the amplifier settles for 10 ms";
    EXPECT_EQ(line.rising_edges(), GetParam().pulses);
    EXPECT_EQ(line.falls(), GetParam().pulses - 1);
    EXPECT_TRUE(host::gpio_level(&gpio_audio_en));

    ns4168_power_off(amplifier);
    EXPECT_FALSE(host::gpio_level(&gpio_audio_en));
    EXPECT_EQ(line.falls(), GetParam().pulses);
    ns4168_free(amplifier);
}

INSTANTIATE_TEST_SUITE_P(Filters,
                         Ns4168PowerOn,
                         testing::Values(FilterCase{Ns4168Hpf_28Hz, 1},
                                         FilterCase{Ns4168Hpf_40Hz, 3},
                                         FilterCase{Ns4168Hpf_65Hz, 4},
                                         FilterCase{Ns4168Hpf_3500Hz, 10},
                                         FilterCase{Ns4168Hpf_20Hz, 12}));

TEST(Ns4168Init, NeverRaisesTheLineOnTheWayToAnOutput) {
    // A latch left high from before must not switch the amplifier on.
    tovi_hal_gpio_init_simple(&gpio_audio_en, GpioModeAnalog);
    tovi_hal_gpio_write(&gpio_audio_en, true);
    test::AmplifierLine line;
    NS4168* amplifier = ns4168_alloc(&gpio_audio_en);
    ns4168_init(amplifier);
    EXPECT_EQ(line.rising_edges(), 0);
    EXPECT_FALSE(host::gpio_level(&gpio_audio_en));
    ns4168_free(amplifier);
}

TEST(Ns4168Misuse, AFilterOutsideItsTableStopsTheSystem) {
    NS4168* amplifier = ns4168_alloc(&gpio_audio_en);
    EXPECT_CRASH(ns4168_power_on(amplifier, static_cast<Ns4168Hpf>(2)), "tovi_check failed");
    ns4168_free(amplifier);
}

}  // namespace
