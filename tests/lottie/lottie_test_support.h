#pragma once

// Shared by the Lottie suites: the service in a firmware thread published
// as "lottie", a sink for its frames, and the animations the tests load:
// our slot box (16 x 16, one rectangle filled from the slot "fill", red by
// default, 30 frames at 30 fps) with variants, and the real ones that
// tools/setup.sh fetched.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "loop_service.h"
#include "services/lottie/lottie_i.h"

namespace test {

// The service while it lives, made and run in a thread of the application
// "lottie", as the service table would.
class LottieServiceRunner {
public:
    LottieServiceRunner();
    ~LottieServiceRunner();
    LottieServiceRunner(const LottieServiceRunner&) = delete;
    LottieServiceRunner& operator=(const LottieServiceRunner&) = delete;

    LottieService* get() const { return service_->get(); }

private:
    std::unique_ptr<LoopService<LottieService>> service_;
};

// Frames as the service hands them over, with the kernel tick of each.
class FrameSink {
public:
    static void on_frame(const void* buffer, void* context);

    // The bytes of a frame to keep (the task's canvas_buf_size).
    void set_frame_size(size_t bytes);
    size_t count() const;
    std::vector<uint32_t> ticks() const;
    std::vector<uint32_t> last_frame() const;
    // True once `count` frames have come, within `patience` of real time.
    bool wait_for(size_t count, std::chrono::seconds patience = std::chrono::seconds(20)) const;

private:
    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    size_t frame_size_ = 0;
    std::vector<uint32_t> ticks_;
    std::vector<uint32_t> last_frame_;
};

// Our slot box's text, and with each `from` replaced by `to`.
std::string slot_box();
std::string slot_box_with(const std::string& from, const std::string& to);

// A fetched real animation; empty when tools/setup.sh has not fetched it.
std::filesystem::path real_animation(const char* name);

// Non-transparent pixels of ARGB8888 `pixels`.
size_t opaque_pixels(const std::vector<uint32_t>& pixels);

}  // namespace test
