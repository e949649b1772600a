/*
 * Checks the match panel's avatar: its portraits, voice clips, energy bar and the shake while
 * speaking. AvatarTest builds the panel with a normal and a highlighted look and a sound manager;
 * SpeakEffectTest adds to it and drives the shake without a clip. The tests move time on with Step
 * and StepSeconds, can script the random offsets, and read the clips started from the platform's
 * audio events, so sounds and positions can be checked at exact moments.
 */
#include "UiTestScene.h"

#include "platform/AudioSource.h"
#include "platform/Displays.h"
#include "platform/Scene.h"
#include "sound/SoundManager.h"
#include "ui/AvatarSpeakEffect.h"
#include "ui/BasicAvatar.h"
#include "ui/GamePlayAvatar.h"

#include <cmath>
#include <string>
#include <vector>

namespace bf::test {
namespace {

// A match panel as the match screen has it: the two looks of the portrait (the highlighted one,
// hidden, carries the shake), the energy text and fill, and a sound manager that knows the voice
// clips of the first three avatars. Clips last one second.
class AvatarTest : public UiTestScene {
protected:
    AvatarTest() {
        auto& soundObject = engine.scene.CreateObject("SoundManager");
        soundObject.AddComponent<AudioSource>();
        sound = &soundObject.AddComponent<SoundManager>();
        for (int avatar = 0; avatar < 3; ++avatar) {
            for (int clip = 1; clip <= 4; ++clip) {
                // Avatars count from 0 here but from 1 in the names: avatar 0 with clip 1 gives
                // "avatar1_sound1", played from "avatar1_sound1.ogg".
                const auto name = BasicAvatar::VoiceClipName(avatar, clip);
                sound->SoundEffects.push_back({name, name + ".ogg", 1});
            }
        }

        auto& panelObject = engine.scene.CreateObject("Panel");
        panel = &panelObject.AddComponent<GamePlayAvatar>();
        panel->Avatar = &BasicAvatar::AddTo(panelObject.CreateChild("Avatar"), {2, 2}, 5, 4);
        auto& selected = panelObject.CreateChild("AvatarSelected");
        // Away from the origin, so a shake that wrote its offset as the position itself would be
        // noticed.
        selected.SetLocalPosition({1, 2, 0});
        panel->AvatarSelected = &BasicAvatar::AddTo(selected, {2, 2}, 5, 4);
        effect = &selected.AddComponent<AvatarSpeakEffect>();
        panel->avatarSpeakEffect = effect;
        selected.SetActive(false);
        panel->energyTextMesh = &panelObject.CreateChild("Energy").AddComponent<TextDisplay>("14");
        panel->energyFill = &panelObject.CreateChild("EnergyFill");
        engine.Step();
    }

    GameObject& Normal() const { return panel->Avatar->Object(); }
    GameObject& Highlighted() const { return panel->AvatarSelected->Object(); }

    // The clips started so far, in order.
    std::vector<std::string> ClipsPlayed() const {
        std::vector<std::string> clips;
        for (const auto& event : engine.platform.audio.EventsOf("play")) {
            clips.push_back(event.clip);
        }
        return clips;
    }

    // The three checks belong together: exactly one look is shown at a time, and IsPlaying says
    // which.
    void ExpectSpeaking(bool speaking) const {
        EXPECT_EQ(panel->IsPlaying, speaking);
        EXPECT_EQ(Highlighted().ActiveSelf(), speaking);
        EXPECT_EQ(Normal().ActiveSelf(), !speaking);
    }

    SoundManager* sound = nullptr;
    GamePlayAvatar* panel = nullptr;
    AvatarSpeakEffect* effect = nullptr;
};

TEST_F(AvatarTest, APortraitShowsOnlyTheImageOfItsAvatarAndNoneForAnUnknownIndex) {
    auto& avatar = *panel->Avatar;
    avatar.SetAvatar(2);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(avatar.PortraitList[i]->ActiveSelf(), i == 2) << i;
    }
    // Image names count from 1, so avatar 2 shows "avatar_3".
    EXPECT_EQ(avatar.PortraitList[2]->GetComponent<ImageDisplay>()->image, "avatar_3");

    // 4 is the first index past the last portrait and -1 lies below the first. The index is stored
    // even then; only the images stay hidden.
    for (const int unknown : {4, -1, 1000}) {
        avatar.SetAvatar(unknown);
        EXPECT_EQ(avatar.index, unknown);
        for (auto* portrait : avatar.PortraitList) {
            EXPECT_FALSE(portrait->ActiveSelf()) << unknown;
        }
    }
    EXPECT_TRUE(engine.platform.log.Contains("no portrait for avatar 1000"));

    // The panel passes the avatar to both looks, so the face stays the same when speaking swaps
    // them.
    panel->SetAvatar(1);
    EXPECT_TRUE(panel->Avatar->PortraitList[1]->ActiveSelf());
    EXPECT_TRUE(panel->AvatarSelected->PortraitList[1]->ActiveSelf());
}

TEST_F(AvatarTest, VoiceClipsCycleThroughTheFourOfTheAvatarAcrossCalls) {
    auto& avatar = *panel->Avatar;
    // Five calls for four clips, so the last one shows the return to clip 1.
    for (int call = 0; call < 5; ++call) {
        avatar.PlaySound({});
    }
    avatar.SetAvatar(2);
    // soundIndex is the number of the clip to play next, counted from 1: at 3 the call plays clip
    // 3 and leaves 4.
    avatar.soundIndex = 3;
    avatar.PlaySound({});
    EXPECT_EQ(ClipsPlayed(),
              (std::vector<std::string>{"avatar1_sound1.ogg", "avatar1_sound2.ogg", "avatar1_sound3.ogg",
                                        "avatar1_sound4.ogg", "avatar1_sound1.ogg", "avatar3_sound3.ogg"}));
    EXPECT_EQ(avatar.soundIndex, 4);
}

TEST_F(AvatarTest, EachHitTakesOneUnitOfEnergyDownToZeroAndResetRestoresIt) {
    for (int hit = 0; hit < 3; ++hit) {
        panel->reduceEnergy();
    }
    EXPECT_EQ(panel->energyNum, 11);
    EXPECT_EQ(panel->energyTextMesh->Text(), "11");
    // The fill shrinks in x only, to the share of the full 14 units that is left.
    EXPECT_FLOAT_EQ(panel->energyFill->LocalScale().x, 11.0f / 14.0f);
    EXPECT_EQ(panel->energyFill->LocalScale().y, 1);

    // Twenty more hits from 11 would end at -9 without the stop at zero, and the bar's scale would
    // turn negative.
    for (int hit = 0; hit < 20; ++hit) {
        panel->reduceEnergy();
    }
    EXPECT_EQ(panel->energyNum, 0);
    EXPECT_EQ(panel->energyTextMesh->Text(), "0");
    EXPECT_EQ(panel->energyFill->LocalScale(), Vector3(0, 1, 1)) << "a bar never turns over";

    panel->Reset();
    EXPECT_EQ(panel->energyNum, 14);
    EXPECT_EQ(panel->energyTextMesh->Text(), "14");
    EXPECT_EQ(panel->energyFill->LocalScale(), Vector3::One());
}

TEST_F(AvatarTest, SpeakingLastsUntilTheClipEndsThenTheNormalLookReturns) {
    const Vector3 rest = Highlighted().Position();
    panel->PlaySound();
    ExpectSpeaking(true);
    EXPECT_EQ(Highlighted().LocalScale(), Vector3(1.2f, 1.2f, 1.2f));
    EXPECT_TRUE(effect->IsSpeaking());
    EXPECT_EQ(ClipsPlayed(), std::vector<std::string>{"avatar1_sound1.ogg"});

    // The clip lasts one second, so the panel still speaks at 0.9 s and has finished at 1.1 s.
    engine.StepSeconds(0.9);
    ExpectSpeaking(true);
    engine.StepSeconds(0.2);
    ExpectSpeaking(false);
    EXPECT_FALSE(effect->IsSpeaking());
    EXPECT_EQ(Highlighted().LocalScale(), Vector3::One());
    const Vector3 after = Highlighted().Position();
    // The clip can end during a shake step, which leaves that step's offset in place. The position
    // is therefore only held to within 0.1 of the rest on each axis.
    EXPECT_LE(std::abs(after.x - rest.x), 0.1f);
    EXPECT_LE(std::abs(after.y - rest.y), 0.1f);
}

TEST_F(AvatarTest, WithSoundOffThePanelStaysSpeakingUntilItsReset) {
    sound->IsSoundOn = false;
    panel->PlaySound();
    // No clip was started, so no clip end comes to bring the normal look back, even after five
    // times a clip's length.
    engine.StepSeconds(5);
    ExpectSpeaking(true);
    EXPECT_TRUE(ClipsPlayed().empty());
    EXPECT_EQ(Highlighted().LocalScale(), Vector3(1.2f, 1.2f, 1.2f));
    EXPECT_TRUE(effect->IsSpeaking()) << "still shaking";

    panel->Reset();
    ExpectSpeaking(false);
    // Reset hides the portrait at once; the shake is checked after one more step.
    engine.Step();
    EXPECT_FALSE(effect->IsSpeaking()) << "the hidden portrait's shake has ended with it";

    // The next match speaks afresh: enlarged from the original scale, not from the enlarged one.
    panel->PlaySound();
    // Enlarging the already enlarged portrait would give 1.44 here.
    EXPECT_EQ(Highlighted().LocalScale(), Vector3(1.2f, 1.2f, 1.2f));
}

TEST_F(AvatarTest, AClipEndingAfterThePanelIsGoneIsIgnored) {
    panel->PlaySound();
    engine.scene.Destroy(panel->Object());
    // The clip is still running when the panel goes. Its end, one second after the start, falls
    // into the 1.5 s stepped below, and the handling of that end must not touch the destroyed
    // panel. The fixture's pointer is cleared because its object no longer exists.
    engine.Step();
    panel = nullptr;
    engine.StepSeconds(1.5);
    EXPECT_EQ(engine.scene.Find("Panel"), nullptr);
}

// The shake alone, on a portrait at (1, 2) stepped in frames of 0.05 s.
class SpeakEffectTest : public AvatarTest {
protected:
    SpeakEffectTest() {
        // The base fixture leaves this portrait hidden, and a hidden portrait's shake ends, so it
        // is shown here without starting a clip.
        Highlighted().SetActive(true);
        engine.Step();
    }

    Vector3 Offset(Vector3 rest) const { return Highlighted().Position() - rest; }

    void ExpectOffset(Vector3 rest, float dx, float dy, const char* why = "") const {
        const Vector3 offset = Offset(rest);
        // Subtracting float positions leaves small rounding errors, so x and y get a tolerance.
        // Depth is not part of the shake and has to match exactly.
        EXPECT_NEAR(offset.x, dx, 1e-5) << why;
        EXPECT_NEAR(offset.y, dy, 1e-5) << why;
        EXPECT_EQ(offset.z, 0) << "depth unchanged";
    }
};

TEST_F(SpeakEffectTest, ShakeStepsAlternateWithRestsOfTheSameLength) {
    const Vector3 rest = Highlighted().Position();
    // Each shake step takes two numbers, x then y: the first step is (0.1, -0.1) and the second
    // (0.05, 0.02).
    engine.platform.random.ScriptFloats({0.1f, -0.1f, 0.05f, 0.02f});
    effect->StartSpeaking();
    ExpectOffset(rest, 0.1f, -0.1f, "the first step is taken at once");

    // Two frames of 0.05 s make up one phase. The offset holds through the first frame, the second
    // returns to rest, the third stays there and the fourth takes the next step.
    engine.Step(0.05);
    ExpectOffset(rest, 0.1f, -0.1f);
    engine.Step(0.05);
    ExpectOffset(rest, 0, 0, "held for 0.1 s");
    engine.Step(0.05);
    ExpectOffset(rest, 0, 0);
    engine.Step(0.05);
    ExpectOffset(rest, 0.05f, 0.02f, "rested for 0.1 s");
    // Two steps used all four numbers, so the rest between them drew none.
    EXPECT_EQ(engine.platform.random.ScriptedLeft(), 0u);
}

TEST_F(SpeakEffectTest, NoShakeStepLeavesTheRestPositionByMoreThanTheShakeAmount) {
    // A fixed seed makes the run repeatable. The 400 frames cover 20 s, about a hundred shake
    // steps of 0.2 s including their rests.
    engine.platform.random.Seed(7);
    const Vector3 rest = Highlighted().Position();
    effect->StartSpeaking();
    float largest = 0;
    for (int frame = 0; frame < 400; ++frame) {
        const Vector3 offset = Offset(rest);
        EXPECT_LE(std::abs(offset.x), 0.1f + 1e-6f);
        EXPECT_LE(std::abs(offset.y), 0.1f + 1e-6f);
        largest = std::max({largest, std::abs(offset.x), std::abs(offset.y)});
        engine.Step(0.05);
    }
    // Without this lower bound, a portrait that never moved would pass the checks above.
    EXPECT_GT(largest, 0.05f) << "the draws do cover the range";
}

TEST_F(SpeakEffectTest, StoppingMidStepLeavesTheOffsetWhichTheNextStartTakesAsItsRest) {
    const Vector3 rest = Highlighted().Position();
    engine.platform.random.ScriptFloats({0.08f, 0.06f, -0.02f, 0.01f});
    effect->StartSpeaking();
    // Stopped before any frame has passed, while the first offset is applied. Stopping restores
    // the scale but not the position, and the half second that follows shows that nothing moves it
    // back later.
    effect->StopSpeaking();
    EXPECT_FALSE(effect->IsSpeaking());
    EXPECT_EQ(Highlighted().LocalScale(), Vector3::One());
    engine.StepSeconds(0.5);
    ExpectOffset(rest, 0.08f, 0.06f, "left where the step put it");

    const Vector3 offsetRest = Highlighted().Position();
    effect->StartSpeaking();
    ExpectOffset(offsetRest, -0.02f, 0.01f);
    // A single frame of 0.1 s is long enough to end the step's hold.
    engine.Step(0.1);
    ExpectOffset(offsetRest, 0, 0, "returns to where it was stopped, not to the old rest");

    // A start while shaking restarts from the current position: one shake, not two.
    effect->StartSpeaking();
    effect->StartSpeaking();
    // The scripted numbers are used up by now, so only the count of running routines is checked,
    // not the offset.
    EXPECT_EQ(effect->RoutineCount(), 1);
}

} // namespace
} // namespace bf::test
