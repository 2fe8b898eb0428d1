#pragma once

// A small I2C device for the tests: 256 byte registers behind a register
// pointer. A write sets the pointer from its first byte and stores the rest
// from there on; a read returns bytes from the pointer on; the pointer
// moves past every byte. It can be told to refuse everything, or to hold
// the bus for a while before it answers.

#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "host_i2c.h"

namespace test {

class RegisterFileDevice : public host::I2cDevice {
public:
    bool write(std::span<const uint8_t> data) override {
        stall();
        std::lock_guard guard(lock_);
        writes_.emplace_back(data.begin(), data.end());
        if(refusing_) return false;
        if(data.empty()) return true;
        pointer_ = data[0];
        for(uint8_t byte : data.subspan(1))
            registers_[pointer_++] = byte;
        return true;
    }

    bool read(std::span<uint8_t> data) override {
        stall();
        std::lock_guard guard(lock_);
        if(refusing_) return false;
        for(uint8_t& byte : data)
            byte = registers_[pointer_++];
        return true;
    }

    void set_refusing(bool refusing) {
        std::lock_guard guard(lock_);
        refusing_ = refusing;
    }

    void set_stall(std::chrono::milliseconds stall) {
        std::lock_guard guard(lock_);
        stall_ = stall;
    }

    uint8_t reg(uint8_t index) {
        std::lock_guard guard(lock_);
        return registers_[index];
    }

    // Every write seen, refused ones too.
    std::vector<std::vector<uint8_t>> writes() {
        std::lock_guard guard(lock_);
        return writes_;
    }

private:
    void stall() {
        std::chrono::milliseconds duration;
        {
            std::lock_guard guard(lock_);
            duration = stall_;
        }
        std::this_thread::sleep_for(duration);
    }

    std::mutex lock_;
    std::array<uint8_t, 256> registers_{};
    uint8_t pointer_ = 0;
    bool refusing_ = false;
    std::chrono::milliseconds stall_{0};
    std::vector<std::vector<uint8_t>> writes_;
};

}  // namespace test
