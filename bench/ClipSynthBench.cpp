// Cost of synthesising the game's clips from their names, as the program does on a clip's first
// play: a short effect, the longest effect, a voice clip, the match music and every clip at once.
// Beside them, the baseline: filling a buffer as long as the music with one plain sine, the least a
// synthesiser of that length can cost.

#include "sound/ClipSynth.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace bf {
namespace {

void BM_Synthesise(benchmark::State& state, std::string name) {
    std::size_t samples = 0;
    for (auto _ : state) {
        auto clip = ClipSynth::Synthesise(name);
        samples = clip.samples.size();
        benchmark::DoNotOptimize(clip.samples.data());
    }
    state.counters["audio_s"] = static_cast<double>(samples) / ClipSynth::SampleRate;
}
BENCHMARK_CAPTURE(BM_Synthesise, ring, std::string("ring"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Synthesise, ship_sink, std::string("ship_sink"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Synthesise, avatar5_sound2, std::string("avatar5_sound2"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Synthesise, level_music, std::string(ClipSynth::MusicClip))
    ->Unit(benchmark::kMillisecond);

void BM_SynthesiseEveryClip(benchmark::State& state) {
    const auto names = ClipSynth::ClipNames(12);
    for (auto _ : state) {
        for (const auto& name : names) {
            auto clip = ClipSynth::Synthesise(name);
            benchmark::DoNotOptimize(clip.samples.data());
        }
    }
    state.counters["clips"] = static_cast<double>(names.size());
}
BENCHMARK(BM_SynthesiseEveryClip)->Unit(benchmark::kMillisecond);

// The baseline: one sine as long as the music, rounded to 16 bits.
void BM_BaselinePlainSine(benchmark::State& state) {
    const auto length = ClipSynth::Synthesise(ClipSynth::MusicClip).samples.size();
    for (auto _ : state) {
        std::vector<std::int16_t> samples(length);
        for (std::size_t i = 0; i < length; ++i) {
            samples[i] = static_cast<std::int16_t>(
                std::lround(16000 * std::sin(6.283185307179586 * 440 * static_cast<double>(i) / 44100)));
        }
        benchmark::DoNotOptimize(samples.data());
    }
    state.counters["audio_s"] = static_cast<double>(length) / ClipSynth::SampleRate;
}
BENCHMARK(BM_BaselinePlainSine)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace bf

BENCHMARK_MAIN();
