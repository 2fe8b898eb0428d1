// The audio service over a card in a data folder and the board's audio
// interface: sounds made by sox are played, the interface's WAV file is read
// back by sox and compared sample for sample with the source scaled by the
// volume; the end of a file and a stop end the output at a half-buffer
// boundary; failed plays, a text file played as noise, the volume kept in
// "/data/audio.json" across a restart with its events, the amplifier's line,
// and an underrun the service rides out. The kernel clock runs fast.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "audio_test_support.h"
#include "host_kernel.h"
#include "host_sai.h"
#include "host_speaker.h"
#include "services/audio/audio_i.h"
#include "storage_fixture.h"
#include "temp_dir.h"
#include "test_runtime.h"
#include "tovi/core/kernel.h"
#include "tovi/core/pubsub.h"
#include "tovi/core/semaphore.h"
#include "tovi/core/thread.h"
#include "tovi_hal_sai.h"

namespace {

// Halves of 23 ms of real time: the service has that long to stop the
// output after the last half, with sanitizers on a busy machine too.
constexpr double kClockScale = 2.0;
constexpr size_t kHalf = AUDIO_HALF_SAMPLES;
constexpr const char* kSoundsFolder = "apps_assets/orvo/sounds";

// Made once per process, before any test measures the heap.
ToviPubSub* hub() {
    static ToviPubSub* pubsub = tovi_pubsub_alloc();
    return pubsub;
}

// The service in a thread of the application "audio", so that "/data" is
// its own folder: made there, run, and stopped and freed with the object.
class AudioService {
public:
    AudioService()
        : thread_(tovi_thread_alloc_ex("AudioSrv", 4096, body, this)),
          ready_(tovi_semaphore_alloc(1, 0)) {
        tovi_thread_set_appid(thread_, "audio");
        tovi_thread_start(thread_);
        tovi_semaphore_acquire(ready_, ToviWaitForever);
    }
    ~AudioService() {
        tovi_event_loop_stop(audio_->event_loop);
        tovi_thread_join(thread_);
        tovi_thread_free(thread_);
        tovi_semaphore_free(ready_);
    }
    AudioService(const AudioService&) = delete;
    AudioService& operator=(const AudioService&) = delete;

    Audio* get() const { return audio_; }

private:
    static int32_t body(void* context) {
        auto* self = static_cast<AudioService*>(context);
        self->audio_ = audio_alloc(hub());
        tovi_semaphore_release(self->ready_);
        tovi_event_loop_run(self->audio_->event_loop);
        audio_free(self->audio_);
        return 0;
    }

    ToviThread* thread_;
    ToviSemaphore* ready_;
    Audio* audio_ = nullptr;
};

class VolumeEvents {
public:
    VolumeEvents() { subscription_ = tovi_pubsub_subscribe(hub(), on_event, this); }
    ~VolumeEvents() { tovi_pubsub_unsubscribe(hub(), subscription_); }

    int count() {
        std::lock_guard guard(lock_);
        return count_;
    }

private:
    static void on_event(const void* message, void* context) {
        auto* self = static_cast<VolumeEvents*>(context);
        EXPECT_EQ(static_cast<const AudioEvent*>(message)->type, AudioEventVolumeUpdate);
        std::lock_guard guard(self->lock_);
        self->count_++;
    }

    ToviPubSubSubscription* subscription_;
    std::mutex lock_;
    int count_ = 0;
};

// What the interface must send for a file of `bytes` at `volume`: the
// samples scaled with halves rounded away from zero, then silence up to the
// end of the last half reached (two halves at least: a play fills both).
std::vector<int16_t> expected_output(const std::string& bytes, float volume) {
    std::vector<int16_t> samples((bytes.size() + 1) / 2, 0);
    for(size_t index = 0; index < bytes.size(); index++) {
        const auto byte = static_cast<uint8_t>(bytes[index]);
        auto& sample = reinterpret_cast<uint16_t&>(samples[index / 2]);
        sample = static_cast<uint16_t>(sample | byte << (index % 2 ? 8 : 0));
    }
    for(int16_t& sample : samples) {
        const double scaled = static_cast<double>(sample) * volume;
        // Away from zero at the halves.
        sample = static_cast<int16_t>(scaled < 0 ? -std::floor(-scaled + 0.5)
                                                 : std::floor(scaled + 0.5));
    }
    const size_t halves = std::max<size_t>(2, (samples.size() + kHalf - 1) / kHalf);
    samples.resize(halves * kHalf, 0);
    return samples;
}

class AudioTest : public test::StorageTest {
protected:
    // The amplifier's object and the hub live for good: made before the
    // first test's heap figure.
    static void SetUpTestSuite() {
        StorageTest::SetUpTestSuite();
        tovi_hal_sai_init();
        hub();
    }
    void SetUp() override {
        StorageTest::SetUp();
        host_clock_set_scale(kClockScale);
        // The interface's file grows across the tests: each reads its own samples.
        played_before_ = host_sai_frames_played();
    }
    void TearDown() override {
        host_clock_set_scale(1.0);
        StorageTest::TearDown();
    }

public:
    // A sound of `length` made by sox: a sine whose peaks give odd
    // samples, so that halving them rounds.
    static std::string make_tone(const std::string& name, const std::string& length) {
        const std::filesystem::path path = area("ext") / kSoundsFolder / name;
        std::filesystem::create_directories(path.parent_path());
        EXPECT_TRUE(
            test::run_sox({"-n", "-r", "44100", "-c", "1", "-b", "16", "-e", "signed", "-t", "raw",
                           path.string(), "synth", length, "sine", "440", "vol", "0.7"}));
        return get(path);
    }

protected:
    static std::string card_path(const std::string& name) {
        return std::string("/ext/") + kSoundsFolder + "/" + name;
    }
    static void put_sound(const std::string& name, const std::string& bytes) {
        put(area("ext") / kSoundsFolder / name, bytes);
    }

    // What the interface sent since the test began, read back by sox.
    std::vector<int16_t> played() {
        test::TempDir scratch;
        const std::string raw = (scratch.path() / "out.raw").string();
        EXPECT_TRUE(test::run_sox({host::sai_wav_path(), "-t", "raw", "-e", "signed", "-b", "16",
                                   "-c", "1", raw, "remix", "1"}));
        std::vector<int16_t> all = test::read_samples(raw);
        if(all.size() < played_before_) return {};
        return {all.begin() + static_cast<std::ptrdiff_t>(played_before_), all.end()};
    }
    uint64_t frames_played() const { return host_sai_frames_played() - played_before_; }

    // The config file in the service's own application folder.
    static std::string config_text() { return get(area("ext") / "apps_data/audio/audio.json"); }

    uint64_t played_before_ = 0;
};

// A play of a file of its own kind at a volume, to the end.
struct PlaybackCase {
    const char* name;
    std::function<std::string()> make;
    float volume;
};

void PrintTo(const PlaybackCase& playback, std::ostream* out) {
    *out << playback.name << " at " << playback.volume;
}

class AudioPlayback : public AudioTest, public testing::WithParamInterface<PlaybackCase> {};

TEST_P(AudioPlayback, SendsTheFileScaledByTheVolumeAndStopsAtTheNextHalf) {
    const std::string bytes = GetParam().make();
    ASSERT_FALSE(bytes.empty());
    put_sound("sound.snd", bytes);
    AudioService service;
    test::AmplifierLine line;
    audio_set_volume(service.get(), GetParam().volume);
    // A stop while idle changes nothing: the play clears it.
    audio_stop(service.get());
    ASSERT_FLOAT_EQ(audio_get_volume(service.get()), GetParam().volume);

    ASSERT_TRUE(audio_play_file(service.get(), card_path("sound.snd").c_str()));
    ASSERT_TRUE(line.wait_for_power_offs(1));
    EXPECT_FALSE(host_sai_is_playing());

    const std::vector<int16_t> expected = expected_output(bytes, GetParam().volume);
    const std::vector<int16_t> output = played();
    ASSERT_EQ(output.size(), expected.size());
    size_t wrong = 0;
    for(size_t index = 0; index < output.size(); index++) {
        if(output[index] != expected[index] && wrong++ < 5)
            ADD_FAILURE() << "sample " << index << ": " << output[index] << " instead of "
                          << expected[index];
    }
    EXPECT_EQ(wrong, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Sounds,
    AudioPlayback,
    testing::Values(
        PlaybackCase{"ToneAtHalfVolume", [] { return AudioTest::make_tone("t.snd", "0.3"); }, 0.5f},
        PlaybackCase{"ToneAtFullVolume", [] { return AudioTest::make_tone("t.snd", "0.3"); }, 1.0f},
        PlaybackCase{"OddTrailingByte",
                     [] { return AudioTest::make_tone("t.snd", "0.1") + "\x7f"; }, 0.5f},
        // The two halves once; the next refill finds nothing.
        PlaybackCase{"ExactlyOneBuffer", [] { return AudioTest::make_tone("t.snd", "4096s"); },
                     1.0f},
        // 50 samples, then silence.
        PlaybackCase{"HundredBytes", [] { return AudioTest::make_tone("t.snd", "50s"); }, 1.0f},
        // Any bytes play: text is noise.
        PlaybackCase{"TextFile",
                     [] {
                         std::string text;
                         while(text.size() < 9000)
                             text += "Not a sound at all, only words on a line.\n";
                         return text;
                     },
                     0.5f}),
    [](const testing::TestParamInfo<PlaybackCase>& info) { return info.param.name; });

TEST_F(AudioTest, StopEndsTheOutputAtAHalfBoundaryAndNothingFollows) {
    const std::string bytes = make_tone("long.snd", "3");
    AudioService service;
    test::AmplifierLine line;
    ASSERT_TRUE(audio_play_file(service.get(), card_path("long.snd").c_str()));
    // The amplifier came on with the 65 Hz filter's four pulses and stays on.
    EXPECT_EQ(line.rising_edges(), 4);
    EXPECT_TRUE(host::gpio_level(&gpio_audio_en));
    // A few halves in, with refills behind them.
    tovi_delay_ms(200);
    audio_stop(service.get());
    ASSERT_TRUE(line.wait_for_power_offs(1));
    EXPECT_FALSE(host::gpio_level(&gpio_audio_en));

    const uint64_t frames = frames_played();
    EXPECT_EQ(frames % kHalf, 0u);
    EXPECT_GE(frames, 3 * kHalf);
    EXPECT_LT(frames, bytes.size() / 2);
    // Two halves' time later nothing more has come.
    tovi_delay_ms(100);
    EXPECT_EQ(frames_played(), frames);

    const std::vector<int16_t> output = played();
    const std::vector<int16_t> source = expected_output(bytes, 1.0f);
    ASSERT_EQ(output.size(), frames);
    EXPECT_TRUE(std::equal(output.begin(), output.end(), source.begin()));
}

TEST_F(AudioTest, AFailedPlayAnswersFalseLogsAndSilencesWhatPlayed) {
    make_tone("long.snd", "3");
    put_sound("empty.snd", "");
    AudioService service;
    test::AmplifierLine line;
    struct Failure {
        std::string path;
        std::string logged;
    };
    const std::vector<Failure> failures = {
        {card_path("missing.snd"), "Failed to open file: " + card_path("missing.snd")},
        {card_path("empty.snd"), "Failed to load file data: " + card_path("empty.snd")},
    };
    int plays = 0;
    for(const Failure& failure : failures) {
        ASSERT_TRUE(audio_play_file(service.get(), card_path("long.snd").c_str()));
        plays++;
        EXPECT_TRUE(host_sai_is_playing());
        test::LogCapture log;
        EXPECT_FALSE(audio_play_file(service.get(), failure.path.c_str())) << failure.path;
        EXPECT_NE(log.text().find(failure.logged), std::string::npos) << log.text();
        // Silent at once, the amplifier off.
        EXPECT_FALSE(host_sai_is_playing()) << failure.path;
        EXPECT_EQ(line.power_offs(), plays);
        EXPECT_FALSE(host::gpio_level(&gpio_audio_en));
    }
    // Nothing stays held: a sound plays again.
    ASSERT_TRUE(audio_play_file(service.get(), card_path("long.snd").c_str()));
    audio_stop(service.get());
    EXPECT_TRUE(line.wait_for_power_offs(plays + 1));
}

TEST_F(AudioTest, TheVolumeIsKeptInTheDataFileAcrossARestartWithOneEventPerSet) {
    {
        AudioService service;
        // Missing: 1.0, written back.
        EXPECT_FLOAT_EQ(audio_get_volume(service.get()), 1.0f);
        EXPECT_NE(config_text().find("\"volume\""), std::string::npos) << config_text();

        VolumeEvents events;
        audio_set_volume(service.get(), 0.25f);
        audio_set_volume(service.get(), 0.75f);
        audio_set_volume(service.get(), 0.5f);
        EXPECT_FLOAT_EQ(audio_get_volume(service.get()), 0.5f);
        EXPECT_EQ(events.count(), 3);
        EXPECT_NE(config_text().find("0.5"), std::string::npos) << config_text();
    }
    AudioService restarted;
    EXPECT_FLOAT_EQ(audio_get_volume(restarted.get()), 0.5f);
}

TEST_F(AudioTest, AVolumeOutsideTheRangeStopsTheSystem) {
    AudioService service;
    EXPECT_CRASH(audio_set_volume(service.get(), 1.01f), "Audio volume out of range");
    EXPECT_CRASH(audio_set_volume(service.get(), -0.01f), "Audio volume out of range");
    EXPECT_CRASH(audio_set_volume(service.get(), NAN), "Audio volume out of range");
    // The edges are in range.
    audio_set_volume(service.get(), 0.0f);
    audio_set_volume(service.get(), 1.0f);
    EXPECT_FLOAT_EQ(audio_get_volume(service.get()), 1.0f);
}

TEST_F(AudioTest, BothHalvesPendingIsLoggedAndPlaybackGoesOn) {
    make_tone("long.snd", "1");
    AudioService service;
    test::AmplifierLine line;
    test::LogCapture log;
    ASSERT_TRUE(audio_play_file(service.get(), card_path("long.snd").c_str()));
    // Both events at once, as after a refill that came a half too late.
    tovi_event_loop_set_custom_event(service.get()->event_loop, AudioBufferIndexBoth);
    // The service still answers and the sound plays to its end.
    EXPECT_FLOAT_EQ(audio_get_volume(service.get()), 1.0f);
    EXPECT_TRUE(host_sai_is_playing());
    ASSERT_TRUE(line.wait_for_power_offs(1));
    EXPECT_NE(log.text().find("Possible SAI underrun"), std::string::npos) << log.text();
    EXPECT_EQ(frames_played() % kHalf, 0u);
    EXPECT_GT(frames_played(), 0u);
}

// The simulator's --speaker: the same stereo frames as the WAV file reach
// the player program, here a stand-in for aplay that keeps them.
TEST_F(AudioTest, TheSpeakerGetsTheFramesTheWavFileGets) {
    const std::string bytes = make_tone("t.snd", "0.1");
    test::TempDir bin;
    const std::filesystem::path kept = bin.path() / "speaker.raw";
    put(bin.path() / "aplay", "#!/bin/sh\nexec cat > '" + kept.string() + "'\n");
    std::filesystem::permissions(bin.path() / "aplay", std::filesystem::perms::owner_all);
    const std::string path = getenv("PATH");
    setenv("PATH", (bin.path().string() + ":" + path).c_str(), 1);
    host::speaker_enable();

    AudioService service;
    test::AmplifierLine line;
    ASSERT_TRUE(audio_play_file(service.get(), card_path("t.snd").c_str()));
    ASSERT_TRUE(line.wait_for_power_offs(1));
    setenv("PATH", path.c_str(), 1);
    // The player ends at the end of its input, with all of it written.
    host::speaker_disable();
    const std::vector<int16_t> mono = played();
    const std::vector<int16_t> stereo = test::read_samples(kept.string());
    ASSERT_EQ(stereo.size(), mono.size() * 2);
    for(size_t index = 0; index < mono.size(); index++) {
        ASSERT_EQ(stereo[index * 2], mono[index]) << index;
        ASSERT_EQ(stereo[index * 2 + 1], mono[index]) << index;
    }
}

}  // namespace
