#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bf {

// Makes every sound the game plays from its clip name, in code: tones with short envelopes for the
// signals and voices, filtered noise for splashes and explosions, and a short looping phrase for the
// match music. The same name always gives the same samples, so the game needs no sound files.
class ClipSynth {
public:
    // Samples per second of every clip.
    static constexpr int SampleRate = 44100;
    // The clip of the match music.
    static constexpr const char* MusicClip = "level_music";

    // One clip: mono signed 16-bit samples at SampleRate.
    struct Clip {
        std::vector<std::int16_t> samples;
        // Whether the clip is made to repeat without a seam (the music).
        bool loops = false;

        double Seconds() const { return static_cast<double>(samples.size()) / SampleRate; }
    };

    // Every clip name the game plays: its effects, the voice clips of avatars 1 to avatars, and the
    // match music.
    static std::vector<std::string> ClipNames(int avatars);

    // The clip for a name; no samples for a name it does not make.
    static Clip Synthesise(std::string_view name);

    // The clip as a RIFF WAVE file (PCM, mono, 16 bit), the form audio libraries load from memory.
    static std::vector<std::uint8_t> ToWav(const Clip& clip);
};

} // namespace bf
