/*
 * Implements the shared Lottie test helpers: a runner that allocates the service inside a loop
 * thread and publishes it under RECORD_LOTTIE, and a frame sink whose static callback copies each
 * frame and its tick under one mutex and wakes waiters. It also reads the slot box text from the
 * test data directory and finds fetched animations. The sink copies frame_size_ bytes of pixels,
 * so set_frame_size decides how much of each frame is kept; at zero the kept frame is empty.
 */
#include "lottie_test_support.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "tovi/core/kernel.h"
#include "tovi/core/record.h"

namespace test {

LottieServiceRunner::LottieServiceRunner()
    : service_(
          std::make_unique<LoopService<LottieService>>(lottie_service_alloc, lottie_service_free)) {
    tovi_record_create(RECORD_LOTTIE, service_->get());
}

LottieServiceRunner::~LottieServiceRunner() {
    // Unpublished before the service is freed, the reverse of the constructor's order.
    tovi_record_destroy(RECORD_LOTTIE);
    service_.reset();
}

void FrameSink::on_frame(const void* buffer, void* context) {
    auto* self = static_cast<FrameSink*>(context);
    std::lock_guard guard(self->lock_);
    const auto* pixels = static_cast<const uint32_t*>(buffer);
    // Pixels are four bytes each, so a 16 x 16 canvas of 1024 bytes keeps 256 pixels.
    self->last_frame_.assign(pixels, pixels + self->frame_size_ / sizeof(uint32_t));
    self->ticks_.push_back(tovi_get_tick());
    self->changed_.notify_all();
}

void FrameSink::set_frame_size(size_t bytes) {
    std::lock_guard guard(lock_);
    frame_size_ = bytes;
}

size_t FrameSink::count() const {
    std::lock_guard guard(lock_);
    return ticks_.size();
}

std::vector<uint32_t> FrameSink::ticks() const {
    std::lock_guard guard(lock_);
    return ticks_;
}

std::vector<uint32_t> FrameSink::last_frame() const {
    std::lock_guard guard(lock_);
    return last_frame_;
}

bool FrameSink::wait_for(size_t count, std::chrono::seconds patience) const {
    std::unique_lock guard(lock_);
    // The predicate is checked before any wait and after each wakeup, so enough frames already
    // counted return true at once; false only once `patience` runs out.
    return changed_.wait_for(guard, patience, [&] { return ticks_.size() >= count; });
}

std::string slot_box() {
    std::ifstream in(LOTTIE_TEST_DATA "/slot_box.json", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string slot_box_with(const std::string& from, const std::string& to) {
    std::string text = slot_box();
    // Searching again after the inserted text keeps a `to` that contains `from` from being
    // replaced over and over.
    for(size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::filesystem::path real_animation(const char* name) {
    std::filesystem::path path = std::filesystem::path(LOTTIE_REAL_ANIMATIONS) / name;
    std::error_code absent;
    // The error_code overload turns a missing file or directory into an empty path instead of an
    // exception.
    return std::filesystem::is_regular_file(path, absent) ? path : std::filesystem::path();
}

size_t opaque_pixels(const std::vector<uint32_t>& pixels) {
    // The top byte is alpha, so any nonzero alpha counts, partly transparent pixels included.
    return static_cast<size_t>(
        std::count_if(pixels.begin(), pixels.end(), [](uint32_t pixel) { return pixel >> 24; }));
}

}  // namespace test
