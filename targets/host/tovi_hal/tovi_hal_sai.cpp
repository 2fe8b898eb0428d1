// The audio serial interface of the simulated board. A host thread stands in
// for the DMA: it plays the circular buffer of mono samples at 44100 frames
// per second of kernel time (the nominal rate, not the divider's; the clock's
// scale applies), half by half, appends each half to the speaker's file
// (host_sai.h) once it has been played, each sample in both channels as the
// interface's mono mode sends it (and to the computer's speakers when the
// simulator asks, host_speaker.h), and then raises the interrupt of the DMA
// channel it borrowed with the half's event. The amplifier's control line is
// the board's gpio_audio_en, driven by the NS4168 driver.

#include "tovi_hal_sai.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host_clock.h"
#include "host_interrupt.h"
#include "host_kernel.h"
#include "host_platform.h"
#include "host_sai.h"
#include "host_speaker.h"
#include "ns4168.h"
#include "tovi/core/check.h"
#include "tovi/core/kernel.h"
#include "tovi/core/log.h"
#include "tovi_hal_dma.h"

namespace {

constexpr const char* kTag = "ToviHalSAI";
constexpr const char* kFileName = "audio.wav";

// The interface runs from the 160 MHz kernel clock without a master clock
// (the amplifier takes the bit clock only) and frames of two 16-bit slots,
// so the bit clock is 32 x fs and fs = kernel clock / (mckdiv x 32), with
// mckdiv the nearest integer.
constexpr uint32_t kKernelClockHz = 160000000;
constexpr uint32_t kBitsPerFrame = 32;
constexpr uint32_t kMckDiv = (kKernelClockHz + TOVI_HAL_SAI_SAMPLE_RATE * kBitsPerFrame / 2) /
                             (TOVI_HAL_SAI_SAMPLE_RATE * kBitsPerFrame);

constexpr size_t kChannels = 2;

// The DMA channel's read of the firmware's buffer, each sample into both
// slots. When the firmware refills a half late (an underrun, likely at a
// fast clock), the channel reads it while it is being written: on the board
// a glitch in the sound, not a fault, so the read stays outside the thread
// sanitizer's view.
__attribute__((no_sanitize("thread"), noinline)) void dma_read_stereo(const int16_t* mono,
                                                                      size_t count,
                                                                      int16_t* stereo) {
    for(size_t index = 0; index < count; index++) {
        stereo[index * kChannels] = mono[index];
        stereo[index * kChannels + 1] = mono[index];
    }
}
constexpr size_t kFrameBytes = kChannels * sizeof(int16_t);
static_assert(std::endian::native == std::endian::little, "WAV samples are little-endian");

bool write_at(int fd, const void* data, size_t size, off_t offset) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    while(size > 0) {
        ssize_t written = pwrite(fd, bytes, size, offset);
        if(written < 0 && errno == EINTR) continue;
        if(written <= 0) return false;
        bytes += written;
        size -= static_cast<size_t>(written);
        offset += written;
    }
    return true;
}

// A 16-bit stereo 44100 Hz WAV file whose header always counts the frames
// written so far.
class WavFile {
public:
    ~WavFile() { close(); }

    bool open(const std::string& path) {
        close();
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if(fd_ < 0) return false;
        path_ = path;
        data_bytes_ = 0;
        return write_header();
    }

    void close() {
        if(fd_ >= 0) ::close(fd_);
        fd_ = -1;
        path_.clear();
    }

    const std::string& path() const { return path_; }

    // Data first, then the sizes: a reader never sees sizes past the data.
    void append(const int16_t* frames, size_t count) {
        size_t bytes = count * kFrameBytes;
        if(fd_ < 0 || data_bytes_ + bytes > kMaxDataBytes) return;
        if(!write_at(fd_, frames, bytes, static_cast<off_t>(kHeaderBytes + data_bytes_))) {
            close();
            return;
        }
        data_bytes_ += bytes;
        if(!write_header()) close();
    }

private:
    static constexpr size_t kHeaderBytes = 44;
    // The format's sizes are 32-bit: the file stops growing at the limit.
    static constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFULL - kHeaderBytes;

    bool write_header() {
        struct Header {
            char riff[4];
            uint32_t riff_size;
            char wave[4];
            char fmt[4];
            uint32_t fmt_size;
            uint16_t format;
            uint16_t channels;
            uint32_t sample_rate;
            uint32_t byte_rate;
            uint16_t block_align;
            uint16_t bits_per_sample;
            char data[4];
            uint32_t data_size;
        } header{};
        static_assert(sizeof(Header) == kHeaderBytes);
        std::memcpy(header.riff, "RIFF", 4);
        header.riff_size = static_cast<uint32_t>(kHeaderBytes - 8 + data_bytes_);
        std::memcpy(header.wave, "WAVE", 4);
        std::memcpy(header.fmt, "fmt ", 4);
        header.fmt_size = 16;
        header.format = 1;  // PCM
        header.channels = kChannels;
        header.sample_rate = TOVI_HAL_SAI_SAMPLE_RATE;
        header.byte_rate = TOVI_HAL_SAI_SAMPLE_RATE * kFrameBytes;
        header.block_align = kFrameBytes;
        header.bits_per_sample = 16;
        std::memcpy(header.data, "data", 4);
        header.data_size = static_cast<uint32_t>(data_bytes_);
        return write_at(fd_, &header, sizeof(header), 0);
    }

    int fd_ = -1;
    std::string path_;
    uint64_t data_bytes_ = 0;
};

class SaiSink {
public:
    // Once: the line stays configured for good. The heap and the pin take
    // the interrupt lock, which the player holds around the callback that
    // may call in: never under the sink's lock.
    void init_amplifier() {
        std::call_once(amplifier_made_, [this] {
            NS4168* amplifier = ns4168_alloc(&gpio_audio_en);
            ns4168_init(amplifier);
            std::lock_guard guard(lock_);
            amplifier_ = amplifier;
        });
    }

    void set_buffer(const int16_t* samples, size_t count) {
        tovi_check(samples && count > 0 && count % 2 == 0);
        std::lock_guard guard(lock_);
        tovi_check(!playing_);
        buffer_ = samples;
        count_ = count;
        // Host memory, made here so that playing allocates nothing.
        stereo_.assign(count / 2 * kChannels, 0);
    }

    void set_callback(ToviHalSaiCallback callback, void* context) {
        std::lock_guard guard(lock_);
        callback_ = callback;
        context_ = context;
    }

    // The DMA calls stay outside the sink's lock: the player holds the
    // interrupt lock while it calls back, and the callback may call in.
    void start() {
        tovi_check(!tovi_kernel_is_irq_or_masked());
        NS4168* amplifier;
        {
            std::lock_guard guard(lock_);
            tovi_check(buffer_);
            tovi_check(amplifier_);
            if(playing_) return;
            amplifier = amplifier_;
        }
        // The amplifier settles before the first frame reaches it.
        ns4168_power_on(amplifier, Ns4168Hpf_65Hz);

        // The DMA channel is borrowed for the time of playback.
        ToviHalDmaChannel channel;
        tovi_check(tovi_hal_dma_allocate_gpdma_channel(&channel));
        int32_t interrupt =
            host::interrupt_exception_number(tovi_hal_dma_get_gpdma_interrupt_id(channel));
        {
            // The device masks interrupts here; the sink's lock keeps the
            // player's first event behind the start as well.
            std::lock_guard guard(lock_);
            // Unless another thread started it meanwhile.
            if(!playing_ && !player_.joinable()) {
                channel_ = channel;
                open_file();
                playing_ = true;
                session_++;
                player_ = std::thread(&SaiSink::play, this, session_, interrupt);
                return;
            }
        }
        tovi_hal_dma_free_gpdma_channel(channel);
    }

    void stop() {
        std::thread player;
        ToviHalDmaChannel channel;
        NS4168* amplifier;
        {
            std::unique_lock guard(lock_);
            amplifier = amplifier_;
            if(!playing_) {
                guard.unlock();
                if(amplifier) ns4168_power_off(amplifier);
                return;
            }
            playing_ = false;
            session_++;
            channel = channel_;
            wake_.notify_all();
            if(player_.get_id() == std::this_thread::get_id()) {
                // From the callback: the player ends on its own once it
                // returns.
                player_.detach();
            } else {
                // Waiting for the player from another interrupt would keep
                // its interrupt from ever ending.
                tovi_check(!tovi_kernel_is_irq_or_masked());
                player = std::move(player_);
            }
        }
        if(player.joinable()) player.join();
        tovi_hal_dma_free_gpdma_channel(channel);
        ns4168_power_off(amplifier);
    }

    uint64_t frames_played() const { return frames_played_; }

    bool playing() {
        std::lock_guard guard(lock_);
        return playing_;
    }

    std::string file_path() {
        std::lock_guard guard(lock_);
        return file_.path();
    }

private:
    // A new file at the first start in a data folder; later starts go on
    // with it.
    void open_file() {
        std::string path = host::platform_data_path(kFileName);
        if(path == file_.path() && !path.empty()) return;
        frames_played_ = 0;
        if(path.empty()) {
            file_.close();
        } else {
            (void)file_.open(path);
        }
    }

    void play(uint64_t session, int32_t interrupt) {
        std::unique_lock guard(lock_);
        const uint64_t start_us = host::clock_microseconds();
        uint64_t frames = 0;
        ToviHalSaiEvent event = ToviHalSaiEventHalfTransfer;
        while(session == session_) {
            const size_t half = count_ / 2;
            uint64_t due_us = start_us + (frames + half) * 1000000 / TOVI_HAL_SAI_SAMPLE_RATE;
            uint64_t now_us = host::clock_microseconds();
            if(now_us < due_us) {
                wake_.wait_for(guard, host::clock_real_duration_us(due_us - now_us));
                continue;
            }
            const int16_t* played = buffer_ + (event == ToviHalSaiEventHalfTransfer ? 0 : half);
            dma_read_stereo(played, half, stereo_.data());
            file_.append(stereo_.data(), half);
            host::speaker_write(stereo_.data(), half);
            frames_played_ += half;
            frames += half;
            ToviHalSaiCallback callback = callback_;
            void* context = context_;
            guard.unlock();
            if(callback) {
                HostIsrScope isr(interrupt);
                callback(event, context);
            }
            guard.lock();
            event = event == ToviHalSaiEventHalfTransfer ? ToviHalSaiEventTransferComplete
                                                         : ToviHalSaiEventHalfTransfer;
        }
    }

    std::mutex lock_;
    std::condition_variable wake_;
    const int16_t* buffer_ = nullptr;
    size_t count_ = 0;
    std::vector<int16_t> stereo_;  // one half as the wire carries it
    NS4168* amplifier_ = nullptr;
    std::once_flag amplifier_made_;
    ToviHalSaiCallback callback_ = nullptr;
    void* context_ = nullptr;
    bool playing_ = false;
    ToviHalDmaChannel channel_ = 0;
    uint64_t session_ = 0;
    std::thread player_;
    WavFile file_;
    std::atomic<uint64_t> frames_played_{0};
};

SaiSink& sink() {
    // Never destroyed: the player may still run while the process exits.
    static auto* instance = new SaiSink;
    return *instance;
}

}  // namespace

extern "C" {

void tovi_hal_sai_init(void) {
    const uint32_t bit_clock_divided = kMckDiv * kBitsPerFrame;
    const double real_rate = static_cast<double>(kKernelClockHz) / bit_clock_divided;
    const double error_percent =
        (real_rate - TOVI_HAL_SAI_SAMPLE_RATE) * 100.0 / TOVI_HAL_SAI_SAMPLE_RATE;
    TOVI_LOG_I(kTag, "mckdiv: %lu, real_freq: %lu", static_cast<unsigned long>(kMckDiv),
               static_cast<unsigned long>(kKernelClockHz / bit_clock_divided));
    TOVI_LOG_I(kTag, "error: %.2f%%", error_percent);
    sink().init_amplifier();
    TOVI_LOG_I(kTag, "Init OK");
}

void tovi_hal_sai_set_buffer(const int16_t* samples, size_t count) {
    sink().set_buffer(samples, count);
}

void tovi_hal_sai_set_callback(ToviHalSaiCallback callback, void* context) {
    sink().set_callback(callback, context);
}

void tovi_hal_sai_start(void) {
    sink().start();
}

void tovi_hal_sai_stop(void) {
    sink().stop();
}

uint64_t host_sai_frames_played(void) {
    return sink().frames_played();
}

bool host_sai_is_playing(void) {
    return sink().playing();
}

}  // extern "C"

namespace host {

std::string sai_wav_path() {
    return sink().file_path();
}

}  // namespace host
