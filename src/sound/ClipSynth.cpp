#include "sound/ClipSynth.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace bf {
namespace {

constexpr double Tau = 6.283185307179586;
constexpr int VoicesPerAvatar = 4;
constexpr const char* EffectNames[] = {"ring",      "found_game", "shot_missed", "ship_break_progress",
                                       "ship_sink", "win_game",   "fail_game",   "ship_snap_back"};

using Buffer = std::vector<float>;

std::size_t SampleAt(double seconds) {
    return static_cast<std::size_t>(std::lround(std::max(0.0, seconds) * ClipSynth::SampleRate));
}

// Equal-tempered pitch of a MIDI note number (69 is A4, 440 Hz).
double Note(int midi) {
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

// Noise that is the same for the same seed: xorshift32, uniform in -1 to 1.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : state_(seed == 0 ? 0x9e3779b9u : seed) {}
    float Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<float>(state_ / 2147483647.5 - 1.0);
    }

private:
    std::uint32_t state_;
};

// FNV-1a of the name: each clip gets its own noise, and always the same.
std::uint32_t SeedOf(std::string_view name) {
    std::uint32_t hash = 2166136261u;
    for (char c : name) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    return hash;
}

// Rises linearly over the attack, then falls exponentially with the decay's time constant (none:
// holds), and fades out over the last 5 ms so that no sound ends with a click. Stepped one sample at
// a time, so the exponential costs one multiplication per sample.
class Envelope {
public:
    Envelope(double length, double attack, double decay)
        : attackSamples_(attack * ClipSynth::SampleRate), tailStart_(std::max(0.0, length - 0.005)),
          length_(length), fallStep_(decay > 0 ? std::exp(-1.0 / (decay * ClipSynth::SampleRate)) : 1.0) {}

    // The level at sample i, for i counting up from 0 by one each call.
    double Next(std::size_t i) {
        const auto sample = static_cast<double>(i);
        double level = 1;
        if (sample < attackSamples_) {
            level = sample / attackSamples_;
        } else {
            level = fall_;
            fall_ *= fallStep_;
        }
        const double t = sample / ClipSynth::SampleRate;
        if (t > tailStart_) {
            level *= std::max(0.0, (length_ - t) / 0.005);
        }
        return level;
    }

private:
    double attackSamples_;
    double tailStart_;
    double length_;
    double fallStep_;
    double fall_ = 1;
};

enum class Wave { Sine, Triangle, Reed };

// One cycle of a wave at a phase in cycles; Reed is a soft, band-limited sawtooth of four
// harmonics, its overtones found from one sine and cosine by the multiple-angle identities.
double Oscillate(Wave wave, double phase) {
    const double cycle = phase - std::floor(phase);
    switch (wave) {
    case Wave::Sine:
        return std::sin(Tau * cycle);
    case Wave::Triangle:
        return cycle < 0.5 ? 4 * cycle - 1 : 3 - 4 * cycle;
    case Wave::Reed: {
        const double s1 = std::sin(Tau * cycle);
        const double c1 = std::cos(Tau * cycle);
        const double s2 = 2 * s1 * c1;
        const double c2 = 1 - 2 * s1 * s1;
        const double s3 = s1 * (3 - 4 * s1 * s1);
        const double s4 = 2 * s2 * c2;
        return 0.6 * s1 + 0.3 * s2 + 0.15 * s3 + 0.07 * s4;
    }
    }
    return 0;
}

// A pitched sound gliding exponentially from one frequency to another, with an optional vibrato (a
// fraction of the frequency at 6 Hz).
struct Tone {
    double start;
    double length;
    double from;
    double to;
    double amplitude;
    double attack;
    double decay;
    Wave wave = Wave::Sine;
    double vibrato = 0;
};

// A burst of noise through a one-pole low-pass filter: brightness near 1 hisses, near 0 rumbles.
struct Burst {
    double start;
    double length;
    double amplitude;
    double attack;
    double decay;
    double brightness;
};

void Grow(Buffer& buffer, std::size_t size) {
    if (buffer.size() < size) {
        buffer.resize(size, 0.0f);
    }
}

void Add(Buffer& buffer, const Tone& tone) {
    const std::size_t begin = SampleAt(tone.start);
    const std::size_t count = SampleAt(tone.length);
    Grow(buffer, begin + count);
    Envelope envelope(tone.length, tone.attack, tone.decay);
    // The glide multiplies the frequency by the same step every sample.
    const double glide = std::pow(tone.to / tone.from, 1.0 / (tone.length * ClipSynth::SampleRate));
    double frequency = tone.from;
    double phase = 0;
    for (std::size_t i = 0; i < count; ++i) {
        double now = frequency;
        if (tone.vibrato != 0) {
            now *= 1 + tone.vibrato * std::sin(Tau * 6 * static_cast<double>(i) / ClipSynth::SampleRate);
        }
        phase += now / ClipSynth::SampleRate;
        frequency *= glide;
        buffer[begin + i] +=
            static_cast<float>(tone.amplitude * envelope.Next(i) * Oscillate(tone.wave, phase));
    }
}

void Add(Buffer& buffer, const Burst& burst, Noise& noise) {
    const std::size_t begin = SampleAt(burst.start);
    const std::size_t count = SampleAt(burst.length);
    Grow(buffer, begin + count);
    Envelope envelope(burst.length, burst.attack, burst.decay);
    double filtered = 0;
    for (std::size_t i = 0; i < count; ++i) {
        filtered += burst.brightness * (noise.Next() - filtered);
        buffer[begin + i] += static_cast<float>(burst.amplitude * envelope.Next(i) * filtered);
    }
}

// Scales the mix so its loudest sample stands at the given peak (well below full scale, so nothing
// clips), and rounds it to 16 bits.
ClipSynth::Clip Finish(const Buffer& buffer, double peak, bool loops) {
    float loudest = 0;
    for (float sample : buffer) {
        loudest = std::max(loudest, std::abs(sample));
    }
    const double gain = loudest > 0 ? peak / loudest : 0;
    ClipSynth::Clip clip;
    clip.loops = loops;
    clip.samples.reserve(buffer.size());
    for (float sample : buffer) {
        clip.samples.push_back(static_cast<std::int16_t>(std::lround(sample * gain * 32767)));
    }
    return clip;
}

// A bell struck twice: a bright partial, an inharmonic overtone and a low hum each.
Buffer Ring() {
    Buffer buffer;
    for (double at : {0.0, 0.32}) {
        Add(buffer, Tone{at, 0.6, Note(88), Note(88), 0.5, 0.002, 0.25});
        Add(buffer, Tone{at, 0.3, Note(88) * 2.76, Note(88) * 2.76, 0.2, 0.001, 0.06});
        Add(buffer, Tone{at, 0.6, Note(76), Note(76), 0.25, 0.004, 0.35});
    }
    return buffer;
}

// A ship that goes back where it was: a short wooden knock, two falling notes.
Buffer SnapBack() {
    Buffer buffer;
    Add(buffer, Tone{0, 0.1, Note(67), Note(62), 0.5, 0.002, 0.04, Wave::Triangle});
    Add(buffer, Tone{0.08, 0.2, Note(60), Note(55), 0.5, 0.002, 0.06, Wave::Triangle});
    return buffer;
}

// A rising arpeggio: C, E, G and the high C held.
Buffer FoundGame() {
    Buffer buffer;
    const int notes[] = {72, 76, 79, 84};
    for (int i = 0; i < 4; ++i) {
        const bool last = i == 3;
        Add(buffer, Tone{0.09 * i, last ? 0.45 : 0.12, Note(notes[i]), Note(notes[i]), 0.5, 0.005,
                         last ? 0.3 : 0.12, Wave::Triangle});
        Add(buffer,
            Tone{0.09 * i, last ? 0.45 : 0.12, Note(notes[i] - 12), Note(notes[i] - 12), 0.15, 0.005, 0.12});
    }
    return buffer;
}

// A splash: a hiss that settles into a softer wash, and the plop of the shell going in.
Buffer ShotMissed(Noise& noise) {
    Buffer buffer;
    Add(buffer, Burst{0, 0.5, 0.9, 0.004, 0.12, 0.25}, noise);
    Add(buffer, Burst{0.03, 0.55, 0.6, 0.03, 0.22, 0.06}, noise);
    Add(buffer, Tone{0, 0.14, 520, 180, 0.5, 0.002, 0.05});
    return buffer;
}

// An explosion: a sharp crack, a long rumble and a falling boom.
Buffer Explosion(Noise& noise) {
    Buffer buffer;
    Add(buffer, Burst{0, 0.3, 1.0, 0.002, 0.06, 0.5}, noise);
    Add(buffer, Burst{0, 0.9, 1.0, 0.005, 0.35, 0.08}, noise);
    Add(buffer, Tone{0, 0.6, 110, 38, 0.8, 0.003, 0.2});
    return buffer;
}

// A ship going down: the explosion, a groaning hull sliding down in pitch, and bubbles rising.
Buffer ShipSink(Noise& noise) {
    Buffer buffer = Explosion(noise);
    Add(buffer, Tone{0.25, 1.4, 220, 55, 0.35, 0.15, 1.0, Wave::Reed, 0.01});
    for (int i = 0; i < 10; ++i) {
        const double at = 0.4 + 0.14 * i + 0.05 * noise.Next();
        const double pitch = 600 + 300 * noise.Next();
        Add(buffer, Tone{at, 0.05, pitch, pitch * 1.8, 0.25, 0.002, 0.02});
    }
    return buffer;
}

// A fanfare: G, C, E, then a long G over a C major chord.
Buffer WinGame() {
    Buffer buffer;
    const int notes[] = {67, 72, 76};
    for (int i = 0; i < 3; ++i) {
        Add(buffer, Tone{0.15 * i, 0.14, Note(notes[i]), Note(notes[i]), 0.35, 0.01, 0.25, Wave::Reed});
    }
    Add(buffer, Tone{0.45, 0.95, Note(79), Note(79), 0.4, 0.01, 0.6, Wave::Reed, 0.004});
    Add(buffer, Tone{0.45, 0.95, Note(72), Note(72), 0.2, 0.02, 0.6, Wave::Reed});
    Add(buffer, Tone{0.45, 0.95, Note(76), Note(76), 0.2, 0.02, 0.6, Wave::Reed});
    return buffer;
}

// A sinking line: E, D sharp, D, then a wavering C sharp that sags.
Buffer FailGame() {
    Buffer buffer;
    const int notes[] = {64, 63, 62};
    for (int i = 0; i < 3; ++i) {
        Add(buffer, Tone{0.32 * i, 0.3, Note(notes[i]), Note(notes[i]), 0.35, 0.02, 0.4, Wave::Reed});
    }
    Add(buffer, Tone{0.96, 0.9, Note(61), Note(60), 0.35, 0.02, 0.5, Wave::Reed, 0.008});
    return buffer;
}

// One syllable of a voice: a buzz at a pitch contour with a brighter formant above it.
void Syllable(Buffer& buffer, double at, double length, double from, double to, Wave wave) {
    Add(buffer, Tone{at, length, from, to, 0.5, 0.02, length * 0.8, wave, 0.02});
    Add(buffer, Tone{at, length, from * 3, to * 3, 0.12, 0.03, length * 0.5, Wave::Sine, 0.02});
}

// An avatar's voice clip: each avatar speaks at its own pitch and timbre, each of its four clips
// with its own contour (an exclamation, a lament, a laugh, a call).
Buffer Voice(int avatar, int clip, Noise& noise) {
    const double pitch = 120 * std::pow(2.0, ((avatar - 1) % 12) * 1.5 / 12);
    const Wave wave = avatar % 2 == 0 ? Wave::Reed : Wave::Triangle;
    Buffer buffer;
    switch (clip) {
    case 1:
        Syllable(buffer, 0, 0.28, pitch, pitch * 1.35, wave);
        break;
    case 2:
        Syllable(buffer, 0, 0.22, pitch * 1.2, pitch, wave);
        Syllable(buffer, 0.24, 0.3, pitch * 1.1, pitch * 0.8, wave);
        break;
    case 3:
        for (int i = 0; i < 3; ++i) {
            const double step = pitch * (1.3 - 0.05 * i);
            Syllable(buffer, 0.14 * i, 0.1, step, step, wave);
        }
        break;
    default:
        Syllable(buffer, 0, 0.18, pitch, pitch, wave);
        Syllable(buffer, 0.2, 0.32, pitch * 1.2, pitch * 1.5, wave);
        break;
    }
    Add(buffer, Burst{0, static_cast<double>(buffer.size()) / ClipSynth::SampleRate, 0.05, 0.01, 0.2, 0.3},
        noise);
    return buffer;
}

// Four bars in D minor at 112 beats a minute (D minor, B flat, F, C): a bass on the first and third
// beats, an arpeggio in eighths and a light tick on the off-beats. Every note ends inside the bars,
// so the phrase repeats without a seam.
Buffer Music(Noise& noise) {
    constexpr double beat = 60.0 / 112;
    constexpr int bars = 4;
    Buffer buffer(SampleAt(bars * 4 * beat), 0.0f);
    const int bass[bars] = {38, 34, 41, 36};
    const int chords[bars][3] = {{62, 65, 69}, {58, 62, 65}, {65, 69, 72}, {60, 64, 67}};
    const int pattern[8] = {0, 1, 2, 1, 2, 1, 0, 1};
    for (int bar = 0; bar < bars; ++bar) {
        const double barStart = bar * 4 * beat;
        for (int half = 0; half < 2; ++half) {
            Add(buffer, Tone{barStart + half * 2 * beat, 1.8 * beat, Note(bass[bar]), Note(bass[bar]), 0.45,
                             0.01, 0.5, Wave::Triangle});
        }
        for (int eighth = 0; eighth < 8; ++eighth) {
            const int note = chords[bar][pattern[eighth]] + (eighth == 4 ? 12 : 0);
            Add(buffer, Tone{barStart + eighth * beat / 2, 0.45 * beat, Note(note), Note(note), 0.22, 0.005,
                             0.18, Wave::Triangle});
            if (eighth % 2 == 1) {
                Add(buffer, Burst{barStart + eighth * beat / 2, 0.05, 0.08, 0.001, 0.015, 0.7}, noise);
            }
        }
    }
    return buffer;
}

// Reads "avatar<N>_sound<K>" with N from 1 and K from 1 to 4.
bool ParseVoice(std::string_view name, int& avatar, int& clip) {
    constexpr std::string_view prefix = "avatar";
    constexpr std::string_view middle = "_sound";
    if (!name.starts_with(prefix)) {
        return false;
    }
    const char* at = name.data() + prefix.size();
    const char* end = name.data() + name.size();
    auto [afterAvatar, error] = std::from_chars(at, end, avatar);
    if (error != std::errc{} || afterAvatar == at || avatar < 1 ||
        !std::string_view(afterAvatar, static_cast<std::size_t>(end - afterAvatar)).starts_with(middle)) {
        return false;
    }
    const char* clipAt = afterAvatar + middle.size();
    auto [afterClip, clipError] = std::from_chars(clipAt, end, clip);
    return clipError == std::errc{} && afterClip == end && clipAt != end && *clipAt != '0' && clip >= 1 &&
           clip <= VoicesPerAvatar;
}

void PutLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

void PutTag(std::vector<std::uint8_t>& out, const char (&tag)[5]) {
    out.insert(out.end(), tag, tag + 4);
}

} // namespace

std::vector<std::string> ClipSynth::ClipNames(int avatars) {
    std::vector<std::string> names(std::begin(EffectNames), std::end(EffectNames));
    for (int avatar = 1; avatar <= avatars; ++avatar) {
        for (int voice = 1; voice <= VoicesPerAvatar; ++voice) {
            names.push_back("avatar" + std::to_string(avatar) + "_sound" + std::to_string(voice));
        }
    }
    names.emplace_back(MusicClip);
    return names;
}

ClipSynth::Clip ClipSynth::Synthesise(std::string_view name) {
    Noise noise(SeedOf(name));
    constexpr double effectPeak = 0.7;
    if (name == "ring") {
        return Finish(Ring(), effectPeak, false);
    }
    if (name == "found_game") {
        return Finish(FoundGame(), effectPeak, false);
    }
    if (name == "shot_missed") {
        return Finish(ShotMissed(noise), effectPeak, false);
    }
    if (name == "ship_break_progress") {
        return Finish(Explosion(noise), effectPeak, false);
    }
    if (name == "ship_sink") {
        return Finish(ShipSink(noise), effectPeak, false);
    }
    if (name == "win_game") {
        return Finish(WinGame(), effectPeak, false);
    }
    if (name == "fail_game") {
        return Finish(FailGame(), effectPeak, false);
    }
    if (name == "ship_snap_back") {
        return Finish(SnapBack(), effectPeak, false);
    }
    if (name == MusicClip) {
        return Finish(Music(noise), 0.5, true);
    }
    int avatar = 0;
    int clip = 0;
    if (ParseVoice(name, avatar, clip)) {
        return Finish(Voice(avatar, clip, noise), 0.6, false);
    }
    return {};
}

std::vector<std::uint8_t> ClipSynth::ToWav(const Clip& clip) {
    const auto dataBytes = static_cast<std::uint32_t>(clip.samples.size() * 2);
    std::vector<std::uint8_t> out;
    out.reserve(44 + dataBytes);
    PutTag(out, "RIFF");
    PutLittleEndian(out, 36 + dataBytes, 4);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    PutLittleEndian(out, 16, 4);         // the format block's size
    PutLittleEndian(out, 1, 2);          // PCM
    PutLittleEndian(out, 1, 2);          // mono
    PutLittleEndian(out, SampleRate, 4); // samples per second
    PutLittleEndian(out, SampleRate * 2, 4);
    PutLittleEndian(out, 2, 2);  // bytes per sample frame
    PutLittleEndian(out, 16, 2); // bits per sample
    PutTag(out, "data");
    PutLittleEndian(out, dataBytes, 4);
    for (std::int16_t sample : clip.samples) {
        PutLittleEndian(out, static_cast<std::uint16_t>(sample), 2);
    }
    return out;
}

} // namespace bf
