/*
 * Runs SdlAudioDevice on real SDL drivers with clips made by ClipSynth. One test sends the mix to
 * a file through the disk driver and reads it back to check that it is audible; the other names a
 * driver that does not exist and expects the silent one instead. Both set their environment
 * variables before creating the device, because SDL chooses its driver from them.
 */
#include "platform/headless/RecordingLog.h"
#include "platform/sdl/SdlAudioDevice.h"
#include "sound/ClipSynth.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace bf {
namespace {

// Sets environment variables for one test and puts the old values back after it.
class ScopedEnvironment {
public:
    void Set(const char* name, const std::string& value) {
        const char* old = std::getenv(name);
        // The old value is copied before setenv, which may invalidate the pointer from getenv. The
        // flag keeps an unset variable apart from an empty one.
        saved_.push_back({name, old != nullptr, old != nullptr ? old : ""});
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment() {
        // Undone in reverse, so a variable set twice ends with its first value: after A, B, C the
        // saved entries A and B are restored as B, then A.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->had) {
                setenv(it->name, it->value.c_str(), 1);
            } else {
                unsetenv(it->name);
            }
        }
    }

private:
    struct Saved {
        // Only the pointer is kept, so the name must outlive this object, as a string literal
        // does.
        const char* name;
        bool had;
        std::string value;
    };
    std::vector<Saved> saved_;
};

// Waits on the mixer's own thread (real time, not game time), at most two seconds.
bool WaitFor(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

SdlAudioDevice::ClipSource Synthesiser() {
    return [](const std::string& clip) { return ClipSynth::Synthesise(clip).samples; };
}

TEST(SdlAudioTest, TheClipsOfAMatchPlayPauseAndEndOnTheDiskDriver) {
    // The process id keeps test runs at the same time from writing to one file.
    const auto file =
        std::filesystem::temp_directory_path() / ("bf-audio-" + std::to_string(getpid()) + ".raw");
    ScopedEnvironment environment;
    environment.Set("SDL_AUDIODRIVER", "disk");
    environment.Set("SDL_DISKAUDIOFILE", file.string());
    // No waiting between writes, so the clips run through faster than real time.
    environment.Set("SDL_DISKAUDIODELAY", "0");
    RecordingLog log;
    {
        // The inner scope destroys the device before the file is read, so that the mixer has
        // finished writing.
        SdlAudioDevice device(log, Synthesiser());
        ASSERT_EQ(device.Driver(), "disk");
        auto effects = device.CreatePlayer("SoundManager");
        auto music = device.CreatePlayer("LevelMusic");

        music->SetClip(ClipSynth::MusicClip);
        music->SetLoop(true);
        music->SetVolume(0.5f);
        music->Play();
        for (const char* clip :
             {"found_game", "shot_missed", "ship_break_progress", "ship_sink", "win_game"}) {
            effects->PlayOneShot(clip, 1);
            EXPECT_GT(effects->ClipLength(clip), 0) << clip;
        }
        EXPECT_TRUE(effects->IsPlaying());
        EXPECT_TRUE(music->IsPlaying());

        // The one-shots end by themselves; the looping music goes on until it is paused or stopped.
        EXPECT_TRUE(WaitFor([&] { return !effects->IsPlaying(); }));
        EXPECT_TRUE(music->IsPlaying());
        music->Pause();
        EXPECT_FALSE(music->IsPlaying());
        music->UnPause();
        EXPECT_TRUE(music->IsPlaying());
        music->Stop();
        EXPECT_FALSE(music->IsPlaying());

        // A clip nobody makes plays nothing, and says so once.
        effects->PlayOneShot("no_such_clip", 1);
        effects->PlayOneShot("no_such_clip", 1);
        EXPECT_FALSE(effects->IsPlaying());
        EXPECT_EQ(log.Count("Audio: no sound for clip no_such_clip"), 1);
    }
    // What the mixer wrote is sound, not silence.
    std::ifstream written(file, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(written), {}};
    std::filesystem::remove(file);
    ASSERT_GT(bytes.size(), 44100u);
    const auto* samples = reinterpret_cast<const std::int16_t*>(bytes.data());
    int loud = 0;
    // Two bytes make one signed 16-bit sample. A value counts as loud above 1000 of at most 32767,
    // about 3 percent.
    for (std::size_t i = 0; i < bytes.size() / 2; ++i) {
        loud += std::abs(samples[i]) > 1000 ? 1 : 0;
    }
    EXPECT_GT(loud, 1000);
}

TEST(SdlAudioTest, WithoutASoundDeviceTheSilentDriverTakesOverWithOneLogLine) {
    ScopedEnvironment environment;
    environment.Set("SDL_AUDIODRIVER", "no-such-driver");
    RecordingLog log;
    SdlAudioDevice device(log, Synthesiser());
    // Falling back still counts as a successful opening, so callers need no special case for a
    // machine without sound.
    EXPECT_TRUE(device.Open());
    EXPECT_EQ(device.Driver(), "dummy");
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("playing on the silent driver"), std::string::npos);

    auto player = device.CreatePlayer("SoundManager");
    player->PlayOneShot("ring", 1);
    // The silent driver still tracks playback, so a one-shot reports that it is playing although
    // nothing is heard.
    EXPECT_TRUE(player->IsPlaying());
}

} // namespace
} // namespace bf
