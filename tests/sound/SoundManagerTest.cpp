/*
 * Drives the sound manager inside a headless engine and judges it by the events its players leave
 * in a recording audio device. Time moves only when a test steps the engine, so fades and clip
 * ends can be examined partway through. Effects go either to temporary child players or to the
 * manager's own player, while music pieces are child players that fade in over two seconds and out
 * over one. Most of the music tests turn on what happens when a new request arrives before an
 * earlier fade has finished. Tests usually begin with StartPaused, which settles the start-up
 * behaviour and empties the event list.
 */
#include "sound/SoundManager.h"
#include "platform/AudioSource.h"
#include "platform/headless/HeadlessEngine.h"
#include "sound/AutoDestroyAudio.h"

#include <gtest/gtest.h>

namespace bf {
namespace {

using Status = AudioParametersStatus;

// A scene with a sound manager, its own player, an effect table and one music piece that starts by
// itself at its minimum volume, as the match music does.
class SoundManagerTest : public ::testing::Test {
protected:
    SoundManagerTest() {
        auto& object = engine.scene.CreateObject("SoundManager");
        own = &object.AddComponent<AudioSource>();
        manager = &object.AddComponent<SoundManager>();
        // The order matters: "ship_sink" is listed twice so that one name can start two clips, the
        // first entry must come first in the recorded events, and a later test picks "ring" by its
        // index 1.
        manager->SoundEffects = {{"ship_sink", "sink_a", 0.5f},
                                 {"ring", "ring", 0.8f},
                                 {"ship_sink", "sink_b", 0.25f},
                                 {"shot_missed", "miss", 0.6f},
                                 {"engine_loop", "loop", 0.7f}};
        music = &AddMusic("LevelMusic", "level_music", 0);
        // Long enough that the music does not run out during a test, whereas the three-second loop
        // has to wrap around.
        audio().SetClipLength("level_music", 120);
        audio().SetClipLength("loop", 3);
    }

    AudioSource& AddMusic(const std::string& name, const std::string& clip, float volume) {
        auto& object = manager->Object().CreateChild(name);
        auto& source = object.AddComponent<AudioSource>(clip, volume, true);
        auto& params = object.AddComponent<AudioParamteres>();
        // Set before the engine's first step, so the piece is already sounding when the manager's
        // start-up check looks at it.
        params.PlayOnActivation = true;
        manager->LevelMusics.push_back({name, &source});
        return source;
    }

    RecordingAudioDevice& audio() { return engine.platform.audio; }
    // Fails on a player that has no AudioParamteres component, because the pointer is not checked;
    // for such a player use the manager's StatusOf.
    AudioParamteres& Params(AudioSource& source) { return *source.Object().GetComponent<AudioParamteres>(); }

    // Runs until the music's start-up check has found it at its minimum volume and paused it.
    void StartPaused() {
        // The check comes between 0.5 and 0.7 seconds after the start, as the test of music
        // started at its minimum shows.
        engine.StepSeconds(0.7);
        // A fatal assertion in a helper leaves only the helper, so the test itself carries on
        // after a failure here.
        ASSERT_EQ(Params(*music).Status, Status::Paused);
        // Drops the start-up play and pause events, so tests can count from zero.
        audio().ClearEvents();
    }

    // Players are recorded under the name of their scene object, such as "LevelMusic" or
    // "TemporaryAudio". The result holds copies, which stay valid after ClearEvents.
    std::vector<RecordingAudioDevice::Event> EventsOn(const std::string& player, const std::string& action) {
        std::vector<RecordingAudioDevice::Event> found;
        for (const auto& event : audio().EventsOf(action)) {
            if (event.player == player) {
                found.push_back(event);
            }
        }
        return found;
    }

    int TemporaryPlayers() const {
        int count = 0;
        for (auto* child : manager->Object().Children()) {
            // The AutoDestroyAudio component tells temporary effect players from the music pieces,
            // which are children of the same object.
            count += child->GetComponent<AutoDestroyAudio>() != nullptr ? 1 : 0;
        }
        return count;
    }

    // The scene inside the engine owns the objects; the three pointers below only refer to them
    // and must not be deleted.
    HeadlessEngine engine;
    SoundManager* manager = nullptr;
    AudioSource* own = nullptr;
    AudioSource* music = nullptr;
};

TEST_F(SoundManagerTest, SeparatePlayersSoundEveryEntryOfTheNameAtOnceAndReportWhenDone) {
    StartPaused();
    audio().SetClipLength("sink_a", 0.5);
    audio().SetClipLength("sink_b", 1.0);
    int reports = 0;
    // The second argument asks to ignore the request while the player is busy, the third asks for
    // separate players, and the callback runs once for each entry that finishes.
    manager->PlayOneTimeSoundEffect("ship_sink", false, true, [&] { ++reports; });

    const auto plays = EventsOn("TemporaryAudio", "play");
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[0].clip, "sink_a");
    EXPECT_FLOAT_EQ(plays[0].volume, 0.5f);
    EXPECT_EQ(plays[1].clip, "sink_b");
    EXPECT_FLOAT_EQ(plays[1].volume, 0.25f);
    EXPECT_EQ(TemporaryPlayers(), 2);
    EXPECT_TRUE(engine.platform.log.Contains("playing ship_sink"));
    EXPECT_TRUE(EventsOn("SoundManager", "play").empty());

    // The clips last 0.5 and 1 second. At 0.45 neither has ended, at 0.55 the first has reported
    // and its player is gone, and at 1.05 the second follows.
    engine.StepSeconds(0.45);
    EXPECT_EQ(reports, 0);
    engine.StepSeconds(0.1);
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(TemporaryPlayers(), 1);
    engine.StepSeconds(0.5);
    EXPECT_EQ(reports, 2);
    EXPECT_EQ(TemporaryPlayers(), 0);
    // A further second shows that no watcher reports twice.
    engine.StepSeconds(1);
    EXPECT_EQ(reports, 2);
}

TEST_F(SoundManagerTest, TheOwnPlayerTakesAnEffectOnlyWhenIdleWhenBusyIsToBeIgnored) {
    StartPaused();
    manager->PlayOneTimeSoundEffect("shot_missed", true, false);
    const auto plays = EventsOn("SoundManager", "play");
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].clip, "miss");
    EXPECT_FLOAT_EQ(plays[0].volume, 0.6f);
    EXPECT_FALSE(own->Player().Loop());

    // Busy with the first clip: the second request, and the second of two entries, are skipped.
    manager->PlayOneTimeSoundEffect("ship_sink", true, false);
    engine.StepSeconds(0.5);
    manager->PlayOneTimeSoundEffect("shot_missed", true, false);
    EXPECT_EQ(EventsOn("SoundManager", "play").size(), 1u);

    // By 1.1 seconds the first clip has ended. The first "ship_sink" entry then takes the idle
    // player and makes it busy for the second, so the total is two plays and not three.
    engine.StepSeconds(0.6);
    manager->PlayOneTimeSoundEffect("ship_sink", true, false);
    const auto later = EventsOn("SoundManager", "play");
    ASSERT_EQ(later.size(), 2u);
    EXPECT_EQ(later[1].clip, "sink_a");
}

TEST_F(SoundManagerTest, AnEffectOverALoopKeepsTheLoopGoingAtFullVolume) {
    StartPaused();
    manager->PlayLoop("engine_loop");
    EXPECT_EQ(own->Player().Clip(), "loop");
    EXPECT_TRUE(own->Player().Loop());
    EXPECT_FLOAT_EQ(own->Player().Volume(), 0.7f);

    manager->PlayOneTimeSoundEffect("ship_sink", false, false);
    // When busy is not to be ignored, the own player sounds effects as one-shots on top of its
    // current clip, so both entries are heard and the loop's clip stays in place.
    const auto shots = EventsOn("SoundManager", "oneshot");
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(shots[0].clip, "sink_a");
    EXPECT_FLOAT_EQ(shots[0].volume, 0.5f);
    EXPECT_EQ(shots[1].clip, "sink_b");
    EXPECT_FLOAT_EQ(shots[1].volume, 0.25f);
    // The player's volume rises from the loop's 0.7 to 1, while the one-shots carry their own
    // volumes of 0.5 and 0.25.
    EXPECT_FLOAT_EQ(own->Player().Volume(), 1);
    EXPECT_EQ(own->Player().Clip(), "loop");
    // Ten seconds is more than three rounds of the three-second clip, so a loop that had lost its
    // flag would have ended.
    engine.StepSeconds(10);
    EXPECT_TRUE(own->Player().IsPlaying());

    manager->Stop();
    EXPECT_FALSE(own->Player().IsPlaying());
    // Stop also clears the loop flag, not just the playback.
    EXPECT_FALSE(own->Player().Loop());
}

TEST_F(SoundManagerTest, WithSoundOffEffectsAreOnlyLoggedAndNeverReportButLoopsStillPlay) {
    StartPaused();
    manager->IsSoundOn = false;
    bool reported = false;
    // The four combinations cover both ways of playing, and each logs once. Callers must not wait
    // for the callback while sound is off, since it does not come.
    for (const bool separate : {true, false}) {
        for (const bool ignoreBusy : {true, false}) {
            manager->PlayOneTimeSoundEffect("ring", ignoreBusy, separate, [&] { reported = true; });
        }
    }
    engine.StepSeconds(2);
    EXPECT_TRUE(audio().Events().empty());
    EXPECT_FALSE(reported);
    EXPECT_EQ(engine.platform.log.Count("playing ring"), 4);

    // PlayLoop does not look at IsSoundOn, unlike the one-time effects.
    manager->PlayLoop("engine_loop");
    EXPECT_EQ(EventsOn("SoundManager", "play").size(), 1u);
}

TEST_F(SoundManagerTest, AnUnknownNameOnlyLogs) {
    StartPaused();
    manager->PlayOneTimeSoundEffect("no_such_sound", false, true, [] {});
    manager->PlayOneTimeSoundEffect("no_such_sound", false, false);
    manager->PlayLoop("no_such_sound");
    manager->Resume("NoSuchMusic");
    manager->Pause("NoSuchMusic");
    engine.StepSeconds(1);
    EXPECT_TRUE(audio().Events().empty());
    EXPECT_EQ(TemporaryPlayers(), 0);
    // Only the two effect requests write this line; the loop, resume and pause calls with unknown
    // names do not.
    EXPECT_EQ(engine.platform.log.Count("playing no_such_sound"), 2);
}

TEST_F(SoundManagerTest, MusicStartedAtItsMinimumIsPausedUntilResumedAndThenContinues) {
    engine.StepSeconds(0.5);
    EXPECT_TRUE(music->Player().IsPlaying());
    EXPECT_EQ(Params(*music).Status, Status::Playing);
    engine.StepSeconds(0.2);
    EXPECT_EQ(Params(*music).Status, Status::Paused);
    EXPECT_EQ(EventsOn("LevelMusic", "pause").size(), 1u);
    audio().ClearEvents();

    // A long gap, to show that the music stays resumable however long it was paused.
    engine.StepSeconds(5);
    manager->Resume("LevelMusic");
    EXPECT_TRUE(music->Player().IsPlaying());
    EXPECT_EQ(EventsOn("LevelMusic", "unpause").size(), 1u);
    EXPECT_TRUE(EventsOn("LevelMusic", "play").empty()) << "a paused piece carries on, not from its start";
    EXPECT_EQ(Params(*music).Status, Status::TransitionToPlay);

    // The fade-in takes two seconds from 0 to 1: about half volume after 1.02 and full after 2.04.
    // The extra hundredths cover rounding to whole frames, and the status changes only once the
    // fade is over.
    engine.StepSeconds(1.02);
    EXPECT_NEAR(music->Player().Volume(), 0.5f, 0.02f);
    EXPECT_EQ(Params(*music).Status, Status::TransitionToPlay);
    engine.StepSeconds(1.02);
    EXPECT_FLOAT_EQ(music->Player().Volume(), 1);
    EXPECT_EQ(Params(*music).Status, Status::Playing);
}

TEST_F(SoundManagerTest, PauseFadesOutAndThenPausesThePlayer) {
    StartPaused();
    manager->Resume("LevelMusic");
    // Longer than the two-second fade-in, so the fade-out below starts from full volume.
    engine.StepSeconds(2.1);
    audio().ClearEvents();

    manager->Pause("LevelMusic");
    EXPECT_EQ(Params(*music).Status, Status::TransitionToPause);
    // The fade-out takes one second, half as long as the fade-in. The player keeps sounding
    // through it and is paused only when the volume has reached 0.
    engine.StepSeconds(0.52);
    EXPECT_NEAR(music->Player().Volume(), 0.5f, 0.03f);
    EXPECT_TRUE(EventsOn("LevelMusic", "pause").empty());
    engine.StepSeconds(0.52);
    EXPECT_FLOAT_EQ(music->Player().Volume(), 0);
    EXPECT_EQ(Params(*music).Status, Status::Paused);
    EXPECT_EQ(EventsOn("LevelMusic", "pause").size(), 1u);
    EXPECT_FALSE(music->Player().IsPlaying());
}

TEST_F(SoundManagerTest, ResumeInsideTheFadeOutTurnsTheVolumeBackUpAndNeverPauses) {
    StartPaused();
    manager->Resume("LevelMusic");
    engine.StepSeconds(2.1);
    manager->Pause("LevelMusic");
    // Halfway through the fade-out the volume is near 0.5. The bounds below only make sure that it
    // is clearly inside the fade, away from both ends.
    engine.StepSeconds(0.5);
    const float reached = music->Player().Volume();
    ASSERT_GT(reached, 0.3f);
    ASSERT_LT(reached, 0.7f);
    audio().ClearEvents();

    manager->Resume("LevelMusic");
    // Two frames show the direction of the new fade. A restart from 0 would break the lower bound,
    // and a jump to full volume the upper one.
    engine.Step();
    engine.Step();
    EXPECT_GT(music->Player().Volume(), reached) << "the resume starts from the volume reached so far";
    EXPECT_LT(music->Player().Volume(), reached + 0.05f);
    engine.StepSeconds(3);
    EXPECT_FLOAT_EQ(music->Player().Volume(), 1);
    EXPECT_EQ(Params(*music).Status, Status::Playing);
    // Recorded volumes may only rise from here. If the cancelled fade-out were still writing, its
    // lower values would show up between those of the fade-in.
    float last = 0;
    for (const auto& event : EventsOn("LevelMusic", "volume")) {
        EXPECT_GE(event.volume, last) << "the fade-out no longer pulls the volume down at " << event.time;
        last = event.volume;
    }
    EXPECT_TRUE(EventsOn("LevelMusic", "pause").empty());
    EXPECT_TRUE(EventsOn("LevelMusic", "play").empty()) << "still sounding: the music carries on";
    EXPECT_TRUE(music->Player().IsPlaying());
}

TEST_F(SoundManagerTest, PauseInsideTheFadeInStartsFromTheVolumeReached) {
    StartPaused();
    manager->Resume("LevelMusic");
    // Half of the two-second fade-in. The fade-out must continue from this level, as one starting
    // at full volume would end up above it after two frames.
    engine.StepSeconds(1);
    const float reached = music->Player().Volume();
    manager->Pause("LevelMusic");
    engine.Step();
    engine.Step();
    EXPECT_LT(music->Player().Volume(), reached);
    EXPECT_GT(music->Player().Volume(), reached - 0.05f);
    engine.StepSeconds(3);
    EXPECT_FLOAT_EQ(music->Player().Volume(), 0);
    EXPECT_EQ(Params(*music).Status, Status::Paused);
}

TEST_F(SoundManagerTest, ALateFadeCompletionDoesNotUndoANewerResume) {
    StartPaused();
    manager->Resume("LevelMusic");
    engine.StepSeconds(2.1);
    audio().ClearEvents();

    // Another animation ending in the same frame as the fade-out resumes the music first.
    engine.scene.Tweens().Fade(
        0, 1, 1, [](float) {}, "other", [&] { manager->Resume("LevelMusic"); });
    manager->Pause("LevelMusic");
    // Just past the end of both animations, when the new fade-in has run for only about a tenth of
    // a second. Hence the status is still the transition, and the next wait has to cover the rest
    // of the two seconds.
    engine.StepSeconds(1.1);
    EXPECT_TRUE(EventsOn("LevelMusic", "pause").empty());
    EXPECT_TRUE(music->Player().IsPlaying());
    EXPECT_EQ(Params(*music).Status, Status::TransitionToPlay);
    engine.StepSeconds(2.1);
    EXPECT_EQ(Params(*music).Status, Status::Playing);
    EXPECT_FLOAT_EQ(music->Player().Volume(), 1);
}

TEST_F(SoundManagerTest, NamesListedTwiceYieldThePlayerTwiceAndPauseTwiceToTheSameEnd) {
    auto& other = AddMusic("MenuMusic", "menu_music", 1);
    StartPaused();
    // The result follows the order of the request, leaves out the unknown name and keeps the
    // repeated one, so four names give three players.
    const auto found = manager->GetMusicObjectByName({"MenuMusic", "LevelMusic", "Nothing", "LevelMusic"});
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0], &other);
    EXPECT_EQ(found[1], music);
    EXPECT_EQ(found[2], music);

    manager->Resume("LevelMusic");
    engine.StepSeconds(2.1);
    audio().ClearEvents();
    manager->Pause(manager->GetMusicObjectByName({"LevelMusic", "LevelMusic"}));
    engine.StepSeconds(1.1);
    EXPECT_EQ(Params(*music).Status, Status::Paused);
    EXPECT_FLOAT_EQ(music->Player().Volume(), 0);
    // The number of pause events is left open for a player paused twice; what counts is the end
    // state.
    EXPECT_GE(EventsOn("LevelMusic", "pause").size(), 1u);
    EXPECT_FALSE(music->Player().IsPlaying());
}

TEST_F(SoundManagerTest, EachPlayersFadesAreItsOwn) {
    // At full volume this piece is not at its minimum, so the start-up check leaves it playing
    // while it pauses the fixture's music.
    auto& other = AddMusic("MenuMusic", "menu_music", 1);
    audio().SetClipLength("menu_music", 120);
    StartPaused();
    ASSERT_EQ(Params(other).Status, Status::Playing);

    // Both fades now run side by side: one second down for this piece, two seconds up for the
    // other.
    manager->Pause(other);
    manager->Resume(*music);
    engine.StepSeconds(0.5);
    // Resuming one piece cancels only its own fade-out, not the other piece's.
    manager->Resume(*music);
    // The second resume may start a full fade again, so the wait is longer than two seconds from
    // that call.
    engine.StepSeconds(2.2);
    EXPECT_EQ(Params(other).Status, Status::Paused);
    EXPECT_FLOAT_EQ(other.Player().Volume(), 0);
    EXPECT_EQ(Params(*music).Status, Status::Playing);
    EXPECT_FLOAT_EQ(music->Player().Volume(), 1);
}

TEST_F(SoundManagerTest, APlayerWithoutParametersFadesToFullAndSilenceWithStatusKept) {
    auto& object = manager->Object().CreateChild("Plain");
    // Has no AudioParamteres, so there is no component to hold a status or volume limits. The
    // fades then run between 0 and 1, starting from the player's own 0.2.
    auto& plain = object.AddComponent<AudioSource>("plain", 0.2f, true);
    manager->LevelMusics.push_back({"Plain", &plain});
    StartPaused();

    manager->Resume("Plain");
    EXPECT_TRUE(plain.Player().IsPlaying());
    EXPECT_EQ(manager->StatusOf(plain), Status::TransitionToPlay);
    engine.StepSeconds(2.1);
    EXPECT_FLOAT_EQ(plain.Player().Volume(), 1);
    EXPECT_EQ(manager->StatusOf(plain), Status::Playing);

    manager->Pause("Plain");
    engine.StepSeconds(0.5);
    // Resuming halfway through the fade-out must cancel it here too; otherwise the player would be
    // paused before the check below.
    manager->Resume("Plain");
    engine.StepSeconds(2.1);
    EXPECT_TRUE(plain.Player().IsPlaying());
    manager->Pause("Plain");
    engine.StepSeconds(1.1);
    EXPECT_FLOAT_EQ(plain.Player().Volume(), 0);
    EXPECT_EQ(manager->StatusOf(plain), Status::Paused);
    EXPECT_FALSE(plain.Player().IsPlaying());
}

TEST_F(SoundManagerTest, TheSwitchSilencesEveryChildAndASilencedEffectReportsAfterSoundReturns) {
    StartPaused();
    manager->Resume("LevelMusic");
    engine.StepSeconds(2.1);
    // Long clips, so both effects are certainly still sounding when the switch is thrown.
    audio().SetClipLength("sink_a", 5);
    audio().SetClipLength("sink_b", 5);
    int reports = 0;
    manager->PlayOneTimeSoundEffect("ship_sink", false, true, [&] { ++reports; });
    engine.Step();

    // The flag and the deactivation are separate steps, and switching sound off takes both: the
    // flag stops new effects, while DisableAllMusic silences what is already there.
    manager->IsSoundOn = false;
    manager->DisableAllMusic();
    for (auto* child : manager->Object().Children()) {
        EXPECT_FALSE(child->ActiveSelf()) << child->Name();
    }
    EXPECT_FALSE(music->Player().IsPlaying());
    // Twice the clips' length passes. The temporary players remain, because what would remove them
    // does not run on a deactivated object.
    engine.StepSeconds(10);
    EXPECT_EQ(reports, 0) << "watchers do not run while their players are deactivated";
    EXPECT_EQ(TemporaryPlayers(), 2);

    manager->IsSoundOn = true;
    manager->EnableAllMusic();
    EXPECT_TRUE(music->Player().IsPlaying()) << "the match music comes back with the sound";
    // One frame after the return both watchers find their clips no longer playing, so each reports
    // once and its player goes away.
    engine.Step();
    EXPECT_EQ(reports, 2);
    EXPECT_EQ(TemporaryPlayers(), 0);
}

TEST_F(SoundManagerTest, AManagerStartingWithSoundOffDeactivatesItsChildren) {
    // Must be set before the first step, when the manager starts and reads the flag.
    manager->IsSoundOn = false;
    engine.Step();
    EXPECT_FALSE(music->Object().ActiveSelf());
    EXPECT_FALSE(music->Player().IsPlaying());
}

TEST_F(SoundManagerTest, PausedMusicStaysSilentWhenSoundReturns) {
    StartPaused();
    manager->DisableAllMusic();
    // Reactivation alone must not start the piece, even though PlayOnActivation is set: its paused
    // status outlasts the switch.
    manager->EnableAllMusic();
    engine.StepSeconds(1);
    EXPECT_FALSE(music->Player().IsPlaying());
    // Playback restarts within the call itself, before any frame has run.
    manager->Resume("LevelMusic");
    EXPECT_TRUE(music->Player().IsPlaying());
}

TEST_F(SoundManagerTest, TheInstanceIsFoundByItsObjectNameAndAnEntryPlaysThroughIt) {
    engine.Step();
    EXPECT_EQ(SoundManager::GetInstance(engine.scene), manager);
    // The entry looks the manager up in the scene and plays as a one-shot on its own player, not
    // on a temporary one.
    manager->SoundEffects[1].Play(engine.scene);
    const auto shots = EventsOn("SoundManager", "oneshot");
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].clip, "ring");

    // The lookup goes by object name, so renaming hides the manager even though the component
    // still exists. It then logs and returns null, and playing an entry has to cope with that.
    manager->Object().SetName("Elsewhere");
    EXPECT_EQ(SoundManager::GetInstance(engine.scene), nullptr);
    EXPECT_TRUE(engine.platform.log.Contains("Cant get the instance of the sound manager!"));
    manager->SoundEffects[1].Play(engine.scene);
    EXPECT_EQ(EventsOn("SoundManager", "oneshot").size(), 1u);
}

} // namespace
} // namespace bf
