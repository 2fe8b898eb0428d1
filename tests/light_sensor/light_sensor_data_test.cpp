// The light sensor's window of readings and the mapping of its mean to a
// light level.

#include <gtest/gtest.h>

#include <vector>

#include "services/light_sensor/light_sensor_data.h"

namespace {

// Each test gets its own copy, built from the default configuration, so no window state carries
// over between tests.
LightSensorData fresh() {
    LightSensorData data;
    const LightSensorDataConfig config = light_sensor_data_config_default();
    light_sensor_data_init(&data, &config);
    return data;
}

// The default window of five readings is pre-filled with 10 lux, and both the mean and the instant
// value start there, so the starting level is 0 before any reading arrives.
TEST(LightSensorData, StartsWithTheWindowAtTheLowestLux) {
    const LightSensorData data = fresh();
    EXPECT_EQ(data.config.window_size, 5);
    EXPECT_EQ(data.config.light_level_max, 10);
    for(float value : data.measurements)
        EXPECT_EQ(value, 10.0f);
    EXPECT_EQ(data.lux_mean, 10.0f);
    EXPECT_EQ(data.lux_instant, 10.0f);
    EXPECT_EQ(data.light_level, 0);
}

// Each 1000 lux reading replaces one of the five 10 lux entries, so after the first the mean is
// (4·10+1000)/5 = 208, which maps to level 4. Levels rise by rounding, and 802 still gives 6, so 6
// appears twice. The sixth reading keeps the mean at 1000.
TEST(LightSensorData, ConstantThousandLuxRisesThroughTheLevelsToSeven) {
    LightSensorData data = fresh();
    // Means 208, 406, 604, 802, 1000 lux.
    const std::vector<int> expected = {4, 5, 6, 6, 7, 7};
    std::vector<int> levels;
    for(size_t i = 0; i < expected.size(); i++) {
        light_sensor_data_add(&data, 1000.0f);
        levels.push_back(data.light_level);
    }
    EXPECT_EQ(levels, expected);
    EXPECT_FLOAT_EQ(data.lux_mean, 1000.0f);
    EXPECT_EQ(data.lux_instant, 1000.0f);
    // The write index wraps at the window size, so six additions leave it at 6 mod 5 = 1.
    EXPECT_EQ(data.measurement_index, 1);
}

TEST(LightSensorData, TheMeanCoversOnlyTheLastFiveReadings) {
    LightSensorData data = fresh();
    for(float lux : {100.0f, 200.0f, 300.0f, 400.0f, 500.0f, 600.0f})
        light_sensor_data_add(&data, lux);
    // The sixth reading pushes out 100, leaving 200 to 600, whose mean is 400.
    EXPECT_FLOAT_EQ(data.lux_mean, 400.0f);
    EXPECT_EQ(data.lux_instant, 600.0f);
}

// A lux input paired with the level the mapping must give for it.
struct LevelCase {
    float lux;
    int level;
};

TEST(LightSensorData, MapsLuxLogarithmicallyToTheNearestLevel) {
    const LightSensorDataConfig config = light_sensor_data_config_default();
    const LevelCase cases[] = {
        {0.0f, 0},   {5.0f, 0},    {10.0f, 0},     {19.9f, 1},  // 10^0.3 is 19.95
        {316.2f, 5}, {1000.0f, 7}, {10000.0f, 10}, {20000.0f, 10},
        {14.13f, 1},  // just above 10^0.15, half a level
        {14.12f, 0},
    };
    // The lux value is streamed into the failure message so a failing case names its input.
    for(const LevelCase& c : cases)
        EXPECT_EQ(light_sensor_data_level(&config, c.lux), c.level) << c.lux;
}

// The cases fit ten levels spread over 10 to 10000 lux and rounded. For example, 510 gives
// (510−10)/999 ≈ 0.5005, which rounds to 1, while 509 falls just under half a level and gives 0.
TEST(LightSensorData, MapsLinearlyWhenAsked) {
    LightSensorDataConfig config = light_sensor_data_config_default();
    config.use_logarithmic_mapping = false;
    const LevelCase cases[] = {{5.0f, 0},   {10.0f, 0},   {509.0f, 0},
                               {510.0f, 1}, {5005.0f, 5}, {20000.0f, 10}};
    for(const LevelCase& c : cases)
        EXPECT_EQ(light_sensor_data_level(&config, c.lux), c.level) << c.lux;
}

// Five equal readings fill the whole window, so the mean equals the reading. Inputs below 10 lux
// and above 10000 lux clamp to levels 0 and 10.
TEST(LightSensorData, ExtremeReadingsGiveTheEndLevels) {
    LightSensorData data = fresh();
    for(int i = 0; i < 5; i++)
        light_sensor_data_add(&data, 5.0f);
    EXPECT_EQ(data.light_level, 0);
    for(int i = 0; i < 5; i++)
        light_sensor_data_add(&data, 20000.0f);
    EXPECT_EQ(data.light_level, 10);
}

}  // namespace
