#pragma once

// Shared by the charger suites: a clock the test moves by hand, a recorder
// of the bus traffic in front of the model, and a fixture that puts a fresh
// model at the charger's address on the board's I2C bus.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "bq25798_model.h"
#include "host_i2c.h"
#include "tovi_hal_i2c.h"
#include "usb_supply.h"

namespace test {

constexpr uint8_t kChargerAddress = 0xD6;
constexpr uint64_t kSecondUs = 1000000;
constexpr uint64_t kMinuteUs = 60 * kSecondUs;
constexpr uint64_t kHourUs = 60 * kMinuteUs;

// Each transfer as text: "w 10 88" for a write of 0x10 0x88, "r 85" for a
// read that returned 0x85, "r -" for a refused read.
class TrafficRecorder : public host::I2cDevice {
public:
    explicit TrafficRecorder(std::shared_ptr<host::I2cDevice> device)
        : device_(std::move(device)) {}

    bool write(std::span<const uint8_t> data) override {
        bool ok = device_->write(data);
        record("w", data, ok);
        return ok;
    }

    bool read(std::span<uint8_t> data) override {
        bool ok = device_->read(data);
        record("r", data, ok);
        return ok;
    }

    std::vector<std::string> take() {
        std::lock_guard guard(lock_);
        return std::exchange(traffic_, {});
    }

private:
    void record(const char* kind, std::span<const uint8_t> data, bool ok) {
        std::string line = kind;
        if(!ok) line += " -";
        for(uint8_t byte : data) {
            char hex[4];
            snprintf(hex, sizeof(hex), " %02x", byte);
            line += hex;
        }
        std::lock_guard guard(lock_);
        traffic_.push_back(line);
    }

    std::shared_ptr<host::I2cDevice> device_;
    std::mutex lock_;
    std::vector<std::string> traffic_;
};

class ChargerTest : public testing::Test {
protected:
    static void SetUpTestSuite() { tovi_hal_i2c_init_early(); }

    void SetUp() override {
        ASSERT_TRUE(host::i2c_attach(&tovi_hal_i2c_bus_1, kChargerAddress, recorder_));
    }

    void TearDown() override { host::i2c_detach(&tovi_hal_i2c_bus_1, kChargerAddress); }

    void plug(uint32_t voltage_mv = 5000, uint32_t current_ma = 3000) {
        model_->set_supply({true, voltage_mv, current_ma});
    }
    void unplug() { model_->set_supply({}); }

    void pass(uint64_t microseconds) { now_us_ += microseconds; }

    // Writes through the bus as the firmware would, for the set-up of a case.
    void poke(uint8_t reg, uint8_t value) {
        const uint8_t data[] = {reg, value};
        ASSERT_TRUE(model_->write(data));
    }
    void poke16(uint8_t reg, uint16_t value) {
        const uint8_t data[] = {reg, static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
        ASSERT_TRUE(model_->write(data));
    }

    std::atomic<uint64_t> now_us_{1000};
    std::atomic<int> interrupts_{0};
    std::atomic<int> power_offs_{0};
    std::atomic<int> power_resets_{0};
    std::shared_ptr<sim::Bq25798Model> model_ = std::make_shared<sim::Bq25798Model>(
        [this] { return now_us_.load(); },
        sim::Bq25798Model::Hooks{[this] { interrupts_++; }, [this] { power_offs_++; },
                                 [this] { power_resets_++; }});
    std::shared_ptr<TrafficRecorder> recorder_ = std::make_shared<TrafficRecorder>(model_);
};

}  // namespace test
