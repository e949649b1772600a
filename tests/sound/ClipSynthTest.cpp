/*
 * Puts clip names through the synthesiser and judges the samples and WAV bytes that come back.
 * Measure and EdgeStep reduce a clip to fractions of full scale, which the first test holds
 * against limits for every name the synthesiser lists. The other tests compare whole sample
 * vectors, try names that must yield nothing, and read a small WAV file back field by field. The
 * tests share no fixture, so each one builds the clips it needs.
 */
#include "sound/ClipSynth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace bf {
namespace {

struct Loudness {
    double peak = 0; // fraction of full scale
    double rms = 0;  // fraction of full scale
};

// Dividing by 32768 maps the 16-bit range onto -1 to just under 1, so a sample of -32768 gives a
// peak of exactly 1.0 and 16384 gives 0.5.
Loudness Measure(const ClipSynth::Clip& clip) {
    Loudness loudness;
    double sum = 0;
    for (std::int16_t sample : clip.samples) {
        const double value = sample / 32768.0;
        loudness.peak = std::max(loudness.peak, std::abs(value));
        sum += value * value;
    }
    // An empty clip would divide zero by zero here, so it reports 0 instead.
    loudness.rms = clip.samples.empty() ? 0 : std::sqrt(sum / static_cast<double>(clip.samples.size()));
    return loudness;
}

// The largest jump between neighbouring samples near the ends (a click when the sound starts or
// stops, or where a loop joins its end to its start), as a fraction of full scale.
double EdgeStep(const ClipSynth::Clip& clip) {
    // The clip must hold at least one sample, because front() and back() are undefined on an empty
    // vector; the caller asserts that first.
    const auto& s = clip.samples;
    const double first = std::abs(s.front()) / 32768.0;
    const double last = std::abs(s.back()) / 32768.0;
    // The subtraction is done in int, so even 32767 - (-32768) = 65535 doesn't overflow.
    const double join = std::abs(s.back() - s.front()) / 32768.0;
    return clip.loops ? join : std::max(first, last);
}

TEST(ClipSynth, EveryClipTheGamePlaysIsAudibleUnclippedOfASensibleLengthAndStartsAndEndsCleanly) {
    const auto names = ClipSynth::ClipNames(12);
    // Twelve avatars with four clips each make 48 of the 57 names expected.
    ASSERT_EQ(names.size(), 8u + 12 * 4 + 1);
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        const auto clip = ClipSynth::Synthesise(name);
        ASSERT_FALSE(clip.samples.empty());
        const auto loudness = Measure(clip);
        EXPECT_GT(loudness.rms, 0.02) << "audible";
        EXPECT_GE(loudness.peak, 0.4);
        EXPECT_LE(loudness.peak, 0.75) << "headroom: several clips sound at once";
        EXPECT_LT(EdgeStep(clip), 0.01) << "no click";
        const bool music = name == ClipSynth::MusicClip;
        const bool voice = name.starts_with("avatar");
        EXPECT_EQ(clip.loops, music);
        // Music must last 4 to 20 seconds, an avatar's voice 0.25 to 1 second and any other clip
        // 0.25 to 2.5 seconds.
        const double longest = music ? 20 : voice ? 1.0 : 2.5;
        const double shortest = music ? 4 : 0.25;
        EXPECT_GE(clip.Seconds(), shortest);
        EXPECT_LE(clip.Seconds(), longest);
    }
}

TEST(ClipSynth, TheSameNameGivesTheSameSamplesAndEveryVoiceSoundsItsOwn) {
    const auto names = ClipSynth::ClipNames(12);
    for (const auto& name : names) {
        EXPECT_EQ(ClipSynth::Synthesise(name).samples, ClipSynth::Synthesise(name).samples) << name;
    }
    // Two avatars saying their first clip, and one avatar's four clips, all differ.
    EXPECT_NE(ClipSynth::Synthesise("avatar1_sound1").samples,
              ClipSynth::Synthesise("avatar2_sound1").samples);
    // Starting b above a compares each of the six pairs once and never a clip with itself.
    for (int a = 1; a <= 4; ++a) {
        for (int b = a + 1; b <= 4; ++b) {
            EXPECT_NE(ClipSynth::Synthesise("avatar7_sound" + std::to_string(a)).samples,
                      ClipSynth::Synthesise("avatar7_sound" + std::to_string(b)).samples);
        }
    }
}

TEST(ClipSynth, NamesItDoesNotMakeGiveNoSamples) {
    // These are near misses: wrong case, numbers out of range, a missing part, a leading zero, or
    // text left over after a valid name.
    for (const char* name : {"", "Ring", "ring2", "level", "avatar", "avatar0_sound1", "avatar-1_sound1",
                             "avatar1_sound0", "avatar1_sound5", "avatar1_sound", "avatar1_sound01",
                             "avatarX_sound1", "avatar1_sound1x", "avatar1sound1"}) {
        EXPECT_TRUE(ClipSynth::Synthesise(name).samples.empty()) << '"' << name << '"';
    }
    // Avatars beyond the twelve portraits still have voices, so a larger portrait set needs no change.
    EXPECT_FALSE(ClipSynth::Synthesise("avatar40_sound4").samples.empty());
}

TEST(ClipSynth, TheWaveFileHoldsTheSamplesBehindAStandardMono16BitHeader) {
    ClipSynth::Clip clip;
    clip.samples = {0, 1, -1, 32767, -32768};
    const auto wav = ClipSynth::ToWav(clip);
    ASSERT_EQ(wav.size(), 44u + 10);
    auto text = [&](std::size_t at) { return std::string(wav.begin() + at, wav.begin() + at + 4); };
    // WAV numbers are little-endian, so the bytes are taken from the last to the first: 44 AC 00
    // 00 in hex becomes 0xAC44, which is 44100.
    auto number = [&](std::size_t at, int bytes) {
        std::uint32_t value = 0;
        for (int i = bytes - 1; i >= 0; --i) {
            value = value << 8 | wav[at + static_cast<std::size_t>(i)];
        }
        return value;
    };
    EXPECT_EQ(text(0), "RIFF");
    // The RIFF size leaves out its own eight leading bytes, so this 54-byte file states 46.
    EXPECT_EQ(number(4, 4), wav.size() - 8);
    EXPECT_EQ(text(8), "WAVE");
    EXPECT_EQ(text(12), "fmt ");
    EXPECT_EQ(number(16, 4), 16u);
    EXPECT_EQ(number(20, 2), 1u) << "PCM";
    EXPECT_EQ(number(22, 2), 1u) << "mono";
    EXPECT_EQ(number(24, 4), 44100u);
    EXPECT_EQ(number(28, 4), 88200u) << "bytes per second";
    EXPECT_EQ(number(32, 2), 2u);
    EXPECT_EQ(number(34, 2), 16u);
    EXPECT_EQ(text(36), "data");
    EXPECT_EQ(number(40, 4), 10u);
    const std::vector<std::uint8_t> data(wav.begin() + 44, wav.end());
    EXPECT_EQ(data, (std::vector<std::uint8_t>{0x00, 0x00, 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x80}));
}

} // namespace
} // namespace bf
