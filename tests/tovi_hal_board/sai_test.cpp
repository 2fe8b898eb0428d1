/*
 * Tests the host SAI output, which plays a mono int16 buffer as stereo 16-bit frames into
 * audio.wav in the data folder. A Player owns the buffer and, from the SAI callback, refills the
 * half just played with the next samples of a 1 kHz tone, so the file should hold the tone without
 * a break. parse_wav reads the file back, and where the soxi program is installed soxi checks it
 * too. ClockScale changes the host clock scale for a test, AmplifierLine counts rising edges on
 * the amplifier enable pin, and SaiTest initializes the SAI once per suite.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <semaphore>
#include <string>
#include <vector>

#include "board_test.h"
#include "host_gpio.h"
#include "host_kernel.h"
#include "host_sai.h"
#include "test_runtime.h"
#include "tovi/core/kernel.h"
#include "tovi_hal_sai.h"

namespace {

constexpr size_t kDepth = 4096;  // mono samples, as the audio service plays
// One callback comes per half, so the count of frames played grows in steps of 2048.
constexpr size_t kHalf = kDepth / 2;
constexpr double kRate = TOVI_HAL_SAI_SAMPLE_RATE;

// A 1 kHz tone.
int16_t tone_sample(uint64_t frame) {
    // The sample depends only on the frame number, so any frame in the file can be recomputed. The
    // amplitude of 12000 stays well inside int16.
    double phase = 2.0 * std::numbers::pi * 1000.0 * static_cast<double>(frame) / kRate;
    return static_cast<int16_t>(std::lround(std::sin(phase) * 12000.0));
}

// The audio service's part: keeps the played half refilled with the tone.
struct Player {
    std::vector<int16_t> buffer = std::vector<int16_t>(kDepth);
    uint64_t next_frame = 0;
    std::vector<ToviHalSaiEvent> events;
    // Cleared if any callback runs outside interrupt or masked context.
    std::atomic<bool> always_in_interrupt{true};
    size_t stop_after_events = 0;  // 0: never
    // Released by the callback once it has stopped playback; play_until waits on it.
    std::binary_semaphore stopped{0};

    Player() { fill(0, kDepth); }

    void fill(size_t first, size_t count) {
        for(size_t index = first; index < first + count; index++)
            buffer[index] = tone_sample(next_frame++);
    }

    static void on_event(ToviHalSaiEvent event, void* context) {
        auto* self = static_cast<Player*>(context);
        // Records whether this callback ran in interrupt or masked context.
        if(!tovi_kernel_is_irq_or_masked()) self->always_in_interrupt = false;
        self->events.push_back(event);
        // HalfTransfer means the first half has just been played, so that half is refilled while
        // the second one plays; TransferComplete refills the second half. next_frame keeps
        // counting across calls, so each refill continues the tone.
        self->fill(event == ToviHalSaiEventHalfTransfer ? 0 : kHalf, kHalf);
        // events is at least 1 after the push, so a stop_after_events of 0 never matches and
        // playback runs until it is stopped from outside.
        if(self->events.size() == self->stop_after_events) {
            tovi_hal_sai_stop();
            self->stopped.release();
        }
    }

    // Plays until the callback has stopped playback after `events` events in all.
    bool play_until(size_t events) {
        // The target counts every event since install, because events is never cleared.
        stop_after_events = events;
        tovi_hal_sai_start();
        // Waits up to 30 s; false means the callback never reached the count.
        return stopped.try_acquire_for(std::chrono::seconds(30));
    }

    void install() {
        tovi_hal_sai_set_buffer(buffer.data(), kDepth);
        tovi_hal_sai_set_callback(on_event, this);
    }
};

class ClockScale {
public:
    // Sets the host clock scale for the object's lifetime and puts 1.0 back when it is destroyed.
    explicit ClockScale(double scale) { host_clock_set_scale(scale); }
    ~ClockScale() { host_clock_set_scale(1.0); }
};

struct Wav {
    bool valid = false;
    uint16_t format = 0, channels = 0, bits = 0;
    uint32_t rate = 0, riff_size = 0, data_size = 0;
    std::vector<int16_t> samples;
};

// The canonical 44-byte header, then the data.
Wav parse_wav(const std::string& bytes) {
    Wav wav;
    // Only the canonical layout is accepted: RIFF at offset 0, "WAVEfmt " at 8 and "data" at 36.
    // Anything shorter than 44 bytes, or laid out differently, leaves valid false.
    if(bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 8, "WAVEfmt ") ||
       bytes.compare(36, 4, "data")) {
        return wav;
    }
    auto u16 = [&](size_t at) {
        uint16_t value;
        std::memcpy(&value, bytes.data() + at, 2);
        return value;
    };
    auto u32 = [&](size_t at) {
        uint32_t value;
        std::memcpy(&value, bytes.data() + at, 4);
        return value;
    };
    // Fields are read in host byte order at their fixed offsets in the canonical header.
    wav.riff_size = u32(4);
    wav.format = u16(20);
    wav.channels = u16(22);
    wav.rate = u32(24);
    wav.bits = u16(34);
    wav.data_size = u32(40);
    // The samples are everything after the header, two bytes each; an odd trailing byte is
    // dropped.
    wav.samples.resize((bytes.size() - 44) / 2);
    std::memcpy(wav.samples.data(), bytes.data() + 44, wav.samples.size() * 2);
    wav.valid = true;
    return wav;
}

uint64_t soxi_number(const std::string& option, const std::string& path) {
    test::ProgramResult result = test::run_program({"soxi", option, path});
    EXPECT_EQ(result.exit_status, 0) << result.output;
    // stoull reads the leading number of soxi's output.
    return std::stoull(result.output);
}

class SaiTest : public test::BoardTest {
protected:
    // The amplifier's object lives for good: made before any heap figure.
    static void SetUpTestSuite() { tovi_hal_sai_init(); }
};

// Counts the rising edges the processor drives on the amplifier's line.
class AmplifierLine {
public:
    AmplifierLine() {
        // Counts only low-to-high transitions, so driving High twice in a row counts once.
        host::gpio_set_drive_listener(&gpio_audio_en, [this](host::GpioDrive drive) {
            bool high = drive == host::GpioDrive::High;
            if(high && !high_) rising_edges_++;
            high_ = high;
        });
    }
    ~AmplifierLine() { host::gpio_set_drive_listener(&gpio_audio_en, {}); }

    int rising_edges() const { return rising_edges_; }

private:
    std::atomic<int> rising_edges_{0};
    std::atomic<bool> high_{false};
};

}  // namespace

TEST_F(SaiTest, PlaysTheBufferIntoAWavFileAtTheKernelRate) {
    ClockScale faster(4);
    Player player;
    player.install();
    uint32_t start = tovi_get_tick();
    tovi_hal_sai_start();
    EXPECT_TRUE(host_sai_is_playing());
    tovi_delay_ms(500);
    tovi_hal_sai_stop();
    uint32_t elapsed_ms = tovi_get_tick() - start;
    EXPECT_FALSE(host_sai_is_playing());

    uint64_t frames = host_sai_frames_played();
    // 44.1 frames per elapsed ms, plus one ms of rounding slack. An elapsed time of 500 ms gives
    // 501 * 441 / 10 = 22094 frames as the upper bound.
    uint64_t frames_in_time = static_cast<uint64_t>(elapsed_ms + 1) * 441 / 10;
    // Never ahead of the clock; behind it by a few halves at most on a busy machine.
    EXPECT_LE(frames, frames_in_time);
    // The lower bound is half the upper bound, less three halves of slack. For 22094 that means
    // frames + 6144 >= 11047, so at least 4903 frames.
    EXPECT_GE(frames + 3 * kHalf, frames_in_time / 2) << elapsed_ms << " ms";
    EXPECT_EQ(frames % kHalf, 0u);
    ASSERT_EQ(player.events.size(), frames / kHalf);
    for(size_t index = 0; index < player.events.size(); index++) {
        // Events alternate, starting with HalfTransfer.
        EXPECT_EQ(player.events[index],
                  index % 2 == 0 ? ToviHalSaiEventHalfTransfer : ToviHalSaiEventTransferComplete)
            << index;
    }
    EXPECT_TRUE(player.always_in_interrupt);

    std::string path = host::sai_wav_path();
    EXPECT_EQ(path, data_path("audio.wav").string());
    Wav wav = parse_wav(test::read_file(path));
    ASSERT_TRUE(wav.valid);
    EXPECT_EQ(wav.format, 1);
    // Two channels of 16 bits make 4 bytes per frame. riff_size is the data plus the 36 header
    // bytes that follow the size field.
    EXPECT_EQ(wav.channels, 2);
    EXPECT_EQ(wav.rate, 44100u);
    EXPECT_EQ(wav.bits, 16);
    EXPECT_EQ(wav.data_size, frames * 4);
    EXPECT_EQ(wav.riff_size, 36 + frames * 4);
    ASSERT_EQ(wav.samples.size(), frames * 2);
    // The tone, unbroken across the halves and their refills, each sample
    // in both slots.
    size_t wrong = 0;
    for(uint64_t frame = 0; frame < frames; frame++) {
        int16_t expected = tone_sample(frame);
        wrong += wav.samples[frame * 2] != expected || wav.samples[frame * 2 + 1] != expected;
    }
    EXPECT_EQ(wrong, 0u);

    // soxi is optional, and its checks run only where it is installed.
    if(test::program_exists("soxi")) {
        EXPECT_EQ(soxi_number("-s", path), frames);
        EXPECT_EQ(soxi_number("-r", path), 44100u);
        EXPECT_EQ(soxi_number("-c", path), 2u);
        EXPECT_EQ(soxi_number("-b", path), 16u);
    }
}

TEST_F(SaiTest, StoppingFromTheCallbackEndsPlaybackAfterIt) {
    ClockScale faster(8);
    Player player;
    player.install();
    // Stops on the third event (half, complete, half), so 3 * 2048 frames have been played.
    ASSERT_TRUE(player.play_until(3));
    EXPECT_FALSE(host_sai_is_playing());
    // Two more halves' time: nothing more comes.
    tovi_delay_ms(100);
    EXPECT_EQ(player.events.size(), 3u);
    EXPECT_EQ(host_sai_frames_played(), 3 * kHalf);

    // It starts again as usual.
    ASSERT_TRUE(player.play_until(5));
    EXPECT_EQ(player.events.size(), 5u);
    // The first event after the restart is HalfTransfer again, so a new start begins from the
    // buffer's first half.
    EXPECT_EQ(player.events[3], ToviHalSaiEventHalfTransfer);
}

TEST_F(SaiTest, EachBootStartsItsFileAnewAndLaterStartsAppend) {
    ClockScale faster(8);
    Player player;
    player.install();
    ASSERT_TRUE(player.play_until(2));
    // The target is cumulative, so this start plays two more halves.
    ASSERT_TRUE(player.play_until(4));
    EXPECT_EQ(host_sai_frames_played(), 4 * kHalf);
    // 4 halves * 2048 frames * 4 bytes: the second start appended to the first start's data.
    EXPECT_EQ(parse_wav(test::read_file(data_path("audio.wav"))).data_size, 4 * kHalf * 4);

    // Another board (as a restart would) writes a file of its own.
    test::TempDir other;
    host_platform_set_data_dir(other.path().c_str());
    // One more event plays one half into the new folder's file.
    ASSERT_TRUE(player.play_until(5));
    EXPECT_EQ(host::sai_wav_path(), (other.path() / "audio.wav").string());
    // The count of frames played restarts along with the new file.
    EXPECT_EQ(host_sai_frames_played(), kHalf);
    EXPECT_EQ(parse_wav(test::read_file(other.path() / "audio.wav")).data_size, kHalf * 4);
    EXPECT_EQ(parse_wav(test::read_file(data_path("audio.wav"))).data_size, 4 * kHalf * 4);
    host_platform_set_data_dir(folder().c_str());
}

TEST_F(SaiTest, StartPowersTheAmplifierOnWithItsFilterPulsesAndStopPowersItOff) {
    Player player;
    player.install();
    AmplifierLine line;
    // The enable line is an output and is off before the first start.
    EXPECT_FALSE(host::gpio_level(&gpio_audio_en));
    EXPECT_EQ(host::gpio_mode(&gpio_audio_en), GpioModeOutputPushPull);
    tovi_hal_sai_start();
    // Four pulses select the 65 Hz filter; the line stays high while playing.
    EXPECT_EQ(line.rising_edges(), 4);
    EXPECT_TRUE(host::gpio_level(&gpio_audio_en));
    // A second start changes nothing.
    tovi_hal_sai_start();
    EXPECT_EQ(line.rising_edges(), 4);
    tovi_hal_sai_stop();
    EXPECT_FALSE(host::gpio_level(&gpio_audio_en));
    // Stopping drives the line low without adding an edge.
    EXPECT_EQ(line.rising_edges(), 4);
}

// After the suite's first init: the amplifier's object is there already.
TEST_F(SaiTest, InitLogsTheDividerAndTheRealRate) {
    test::LogCapture log;
    tovi_hal_sai_init();
    // 160 MHz / (113 x 32 bits per frame) = 44247.8 frames per second.
    EXPECT_NE(log.text().find("[I][ToviHalSAI] \x1b[0mmckdiv: 113, real_freq: 44247\r\n"),
              std::string::npos)
        << log.text();
    // 0.34% is the real rate's distance from 44100: (44247.8 - 44100) / 44100.
    EXPECT_NE(log.text().find("[I][ToviHalSAI] \x1b[0merror: 0.34%\r\n"), std::string::npos)
        << log.text();
}

TEST(SaiMisuse, ABadBufferOrNoBufferStopsTheSystem) {
    static int16_t buffer[8];
    // A length of 3 cannot split into two equal halves, 0 is empty, and nullptr is tried with an
    // otherwise valid length of 4.
    EXPECT_CRASH(tovi_hal_sai_set_buffer(buffer, 3), "tovi_check failed");
    EXPECT_CRASH(tovi_hal_sai_set_buffer(buffer, 0), "tovi_check failed");
    EXPECT_CRASH(tovi_hal_sai_set_buffer(nullptr, 4), "tovi_check failed");
    // No buffer has been set in this test, so start has nothing to play.
    EXPECT_CRASH(tovi_hal_sai_start(), "tovi_check failed");
}
