/*
 * Keeps a circular window of lux readings, their mean, and the light level the mean maps to.
 * light_sensor_data_init must run first: it checks the configuration and fills the window with
 * lux_min, so the mean starts at lux_min instead of climbing from zero. Each light_sensor_data_add
 * overwrites the oldest slot, sums the whole window again and maps the mean through
 * light_sensor_data_level. The instant reading, the mean and the level are stored with relaxed
 * atomic_ref stores so that readers in other threads see whole values.
 */
#include "light_sensor_data.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <span>

#include "tovi/core/check.h"
#include "tovi/core/log.h"

namespace {

constexpr const char* kTag = "LightSensorData";

// The getters of other threads read these while the service writes them.
template <typename T>
void publish(T& field, T value) {
    std::atomic_ref<T>(field).store(value, std::memory_order_relaxed);
}

}  // namespace

extern "C" {

LightSensorDataConfig light_sensor_data_config_default(void) {
    return LightSensorDataConfig{
        .window_size = LIGHT_SENSOR_WINDOW_SIZE,
        .light_level_max = 10,
        .lux_min = 10.0f,
        .lux_max = 10000.0f,
        .use_logarithmic_mapping = true,
    };
}

void light_sensor_data_init(LightSensorData* data, const LightSensorDataConfig* config) {
    tovi_check(data && config);
    tovi_check(config->window_size > 0 && config->window_size <= LIGHT_SENSOR_WINDOW_SIZE);
    tovi_check(config->lux_max > config->lux_min && config->lux_min > 0.0f);
    *data = LightSensorData{};
    data->config = *config;
    std::fill_n(data->measurements, config->window_size, config->lux_min);
    data->lux_mean = config->lux_min;
    data->lux_instant = config->lux_min;
    data->light_level = 0;
}

void light_sensor_data_add(LightSensorData* data, float lux) {
    tovi_check(data);
    const LightSensorDataConfig& config = data->config;
    publish(data->lux_instant, lux);
    data->measurements[data->measurement_index] = lux;
    // Wraps the index: with a window of 5, slot 4 is followed by slot 0. The cast is lossless
    // because window_size is at most 5.
    data->measurement_index =
        static_cast<uint8_t>((data->measurement_index + 1) % config.window_size);
    float sum = 0.0f;
    // The sum is rebuilt from all slots each time instead of kept running, so float rounding does
    // not pile up over readings.
    for(float value : std::span(data->measurements, config.window_size))
        sum += value;
    const float mean = sum / config.window_size;
    publish(data->lux_mean, mean);
    const uint8_t level = light_sensor_data_level(&config, mean);
    publish(data->light_level, level);
    TOVI_LOG_T(kTag, "new Lux: %.2f. New sum: %.2f. New mean: %.2f. level: %d", (double)lux,
               (double)sum, (double)mean, level);
}

uint8_t light_sensor_data_level(const LightSensorDataConfig* config, float lux) {
    tovi_check(config);
    // lux_min is checked to be above zero, so the clamped value always has a defined logarithm.
    const float clamped = std::clamp(lux, config->lux_min, config->lux_max);
    const float levels = config->light_level_max;
    float value;
    if(config->use_logarithmic_mapping) {
        // With the default config a mean of 100 lux gives 10 × (ln 100 − ln 10) / (ln 10000 − ln
        // 10) = 3.33, so level 3; 1000 lux gives 6.67, so level 7.
        value = levels * (std::log(clamped) - std::log(config->lux_min)) /
                (std::log(config->lux_max) - std::log(config->lux_min));
    } else {
        value = (clamped - config->lux_min) / (config->lux_max - config->lux_min) * levels;
    }
    // The second clamp keeps float rounding from going past the top level before the cast to
    // uint8_t.
    const auto level = static_cast<uint8_t>(std::round(std::clamp(value, 0.0f, levels)));
    TOVI_LOG_T(kTag, "Light mapping: lux=%.2f -> level=%d (mode=%s)", (double)clamped, level,
               config->use_logarithmic_mapping ? "logarithmic" : "linear");
    return level;
}

}  // extern "C"
