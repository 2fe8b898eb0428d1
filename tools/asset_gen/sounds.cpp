#include "sounds.h"

#include <algorithm>
#include <cmath>

#include "wav_writer.h"

namespace asset_gen {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct Note {
    double start_s;
    double freq;
    double length_s;  // until the release ends
    double decay;     // exponential decay rate per second
    double gain;
};

// Sums bell-like notes (a fundamental with a few soft partials) into a
// buffer of the given length. Each note has a 4 ms attack and a 15 ms
// raised-cosine release at its end.
std::vector<int16_t> render(const std::vector<Note>& notes, double length_s) {
    size_t count = static_cast<size_t>(length_s * kSampleRate);
    std::vector<double> mixbuf(count, 0.0);
    constexpr double kAttack = 0.004;
    constexpr double kRelease = 0.015;
    static const double kPartials[][2] = {{1.0, 1.0}, {2.0, 0.35}, {3.01, 0.12}, {4.2, 0.05}};
    for(const Note& note : notes) {
        size_t first = static_cast<size_t>(note.start_s * kSampleRate);
        size_t n = static_cast<size_t>(note.length_s * kSampleRate);
        for(size_t i = 0; i < n && first + i < count; ++i) {
            double t = static_cast<double>(i) / kSampleRate;
            double env = std::exp(-note.decay * t);
            if(t < kAttack) env *= 0.5 - 0.5 * std::cos(kPi * t / kAttack);
            double left = note.length_s - t;
            if(left < kRelease) env *= 0.5 - 0.5 * std::cos(kPi * std::max(0.0, left) / kRelease);
            double v = 0;
            for(const auto& partial : kPartials) {
                // Higher partials die away faster, as on a struck bar.
                double p_env = std::exp(-note.decay * (partial[0] - 1) * 0.8 * t);
                v += partial[1] * p_env * std::sin(2 * kPi * note.freq * partial[0] * t);
            }
            mixbuf[first + i] += note.gain * env * v;
        }
    }
    std::vector<int16_t> out(count);
    for(size_t i = 0; i < count; ++i) {
        double v = std::clamp(mixbuf[i], -1.0, 1.0);
        out[i] = static_cast<int16_t>(std::lround(v * 32767));
    }
    // Exact silence at both ends: the player starts and stops without a click.
    if(!out.empty()) {
        out.front() = 0;
        out.back() = 0;
    }
    return out;
}

}  // namespace

std::vector<int16_t> synth_sound(SoundId id) {
    switch(id) {
    case SoundId::CountdownTick:
        // A short wooden tick at A6 for the last three seconds.
        return render({{0.0, 1760, 0.09, 45, 0.45}}, 0.1);
    case SoundId::CountdownFinish:
        // Two bright notes a fifth apart, the second ringing out.
        return render({{0.0, 1318.5, 0.16, 18, 0.32}, {0.12, 1975.5, 0.7, 6, 0.36}}, 0.85);
    case SoundId::SessionCompleted:
        // A rising C major arpeggio ending on a held chord.
        return render({{0.00, 523.25, 1.55, 3.0, 0.20},
                       {0.14, 659.25, 1.41, 3.2, 0.18},
                       {0.28, 783.99, 1.27, 3.4, 0.17},
                       {0.42, 1046.5, 1.13, 3.6, 0.18}},
                      1.6);
    case SoundId::VolumeChange:
        // A soft blip, short enough to follow quick turns of the encoder.
        return render({{0.0, 987.77, 0.05, 40, 0.4}}, 0.055);
    }
    return {};
}

}  // namespace asset_gen
