/*
 * Checks the buttons of the match screen, first the sound switch on a bare scene and then the
 * others by taps on a complete screen. The effects are read in three places: the state of scene
 * objects, the settings, and the lines that reach the server's side. The match tests begin with
 * OpenMatch, and those that need a placed fleet call FixFleet before they serve the server's next
 * line. Lines are read in the order they were sent, so one left unread would turn up in a later
 * check.
 */
#include "match/MusicButton.h"

#include "platform/AudioSource.h"
#include "platform/headless/HeadlessEngine.h"
#include "sound/SoundManager.h"
#include "support/MatchScreenFixture.h"

#include <gtest/gtest.h>

namespace bf {
namespace {

using namespace std::chrono_literals;

TEST(MusicButtonTest, TwoPressesSwitchSoundOffAndOnAgainAndSaveEachTime) {
    HeadlessEngine engine;
    auto& object = engine.scene.CreateObject("SoundManager");
    object.AddComponent<AudioSource>();
    auto& sound = object.AddComponent<SoundManager>();
    sound.SoundEffects.push_back({"ring", "ring", 1});
    auto& musicObject = object.CreateChild("LevelMusic");
    musicObject.AddComponent<AudioSource>("level_music", 1, true);
    auto& button = engine.scene.CreateObject("MusicButton").AddComponent<MusicButton>();
    auto& settings = engine.platform.settings;
    // Setting a value does not save it: the count of 1 after the first press is the press's own
    // save.
    settings.SetString("Sound", "on");
    engine.Step();

    button.Object().SendMessageDown("onToggleSound");
    EXPECT_FALSE(sound.IsSoundOn);
    EXPECT_FALSE(musicObject.ActiveSelf());
    EXPECT_EQ(settings.SaveCount(), 1);
    EXPECT_EQ(std::get<std::string>(settings.Saved().at("Sound")), "off");
    // Drops the sounds recorded so far, so that the list can be empty only if the next call plays
    // nothing. The "ring" effect is registered above, so the silence comes from the switch and not
    // from an unknown name.
    engine.platform.audio.ClearEvents();
    sound.PlayOneTimeSoundEffect("ring", false, false);
    EXPECT_TRUE(engine.platform.audio.Events().empty()) << "nothing sounds while off";

    button.Object().SendMessageDown("onToggleSound");
    EXPECT_TRUE(sound.IsSoundOn);
    EXPECT_TRUE(musicObject.ActiveSelf());
    EXPECT_EQ(settings.SaveCount(), 2);
    EXPECT_EQ(std::get<std::string>(settings.Saved().at("Sound")), "on");
}

TEST(MusicButtonTest, WithoutASoundManagerNothingIsSwitchedOrSaved) {
    HeadlessEngine engine;
    auto& button = engine.scene.CreateObject("MusicButton").AddComponent<MusicButton>();
    engine.Step();
    // Without a manager the handler logs the problem and leaves the settings unsaved.
    button.onToggleSound();
    EXPECT_EQ(engine.platform.settings.SaveCount(), 0);
    EXPECT_TRUE(engine.platform.log.Contains("Cant get the instance of the sound manager!"));
}

// The match screen's buttons, pressed by touch.
class MatchButtonsTest : public test::MatchScreenFixture {};

TEST_F(MatchButtonsTest, CancellingTheGiveUpBoxSendsNothingAndLeavesTheMatchAsItWas) {
    OpenMatch();
    FixFleet();
    // The player gets the first turn, so a tap on a cell would shoot. Without that, the silence
    // checked below would prove nothing about the box.
    Serve({"SHOOTING_STARTS YOU_FIRST"});
    Tap(match->giveUpButton.Object());
    ASSERT_TRUE(match->giveUpBox.ActiveSelf());
    // The box covers the grid: a touch on a cell while it is up shoots nothing.
    Tap(Cell(5, 5));
    Tap(match->giveUpCancelButton.Object());
    EXPECT_FALSE(match->giveUpBox.ActiveSelf());
    EXPECT_FALSE(peer->ReadLine(200ms).has_value());
    EXPECT_TRUE(match->section.ActiveInHierarchy());
    EXPECT_FALSE(Blocked());
    // One routine means that the countdown runs on, neither stopped by the box nor started a
    // second time.
    EXPECT_EQ(match->timer.RoutineCount(), 1);
    Tap(Cell(5, 5));
    EXPECT_EQ(NextLine(), "SHOOT 5 5") << "the match goes on";
}

TEST_F(MatchButtonsTest, ConfirmingTheGiveUpWritesGiveUpBeforeTheCloseAndNoMessageFollows) {
    OpenMatch();
    FixFleet();
    Tap(match->giveUpButton.Object());
    Tap(match->giveUpConfirmButton.Object());
    EXPECT_EQ(NextLine(), "GIVE_UP");
    // The connection ends with the server's result.
    Serve({"GAME_RESULT False 1090 1074 1234 1250"});
    EXPECT_TRUE(peer->WaitForPeerClose());
    EXPECT_FALSE(peer->ReadLine(100ms).has_value()) << "nothing after the give-up";
    // A few more frames let a late message or result screen appear, which the checks below rule
    // out: giving up leads straight to the lobby.
    engine.StepFrames(10);
    EXPECT_TRUE(lobbySection->ActiveInHierarchy());
    EXPECT_FALSE(match->messageDisconnected.ActiveSelf());
    EXPECT_FALSE(match->endGameScreen.Object().ActiveSelf());
    // Calling back() on an empty history is undefined, so the test stops here if nothing was
    // recorded.
    ASSERT_GE(NavigationMain::History.size(), 1u);
    EXPECT_EQ(NavigationMain::History.back().SectionObject, lobbySection);
    EXPECT_FALSE(NavigationMain::History.back().HasHeader);
    EXPECT_EQ(NavigationMain::History.back().HeaderTitle, "");
}

TEST_F(MatchButtonsTest, TheAlertRingsInAnyTurnAsOftenAsPressed) {
    OpenMatch();
    FixFleet();
    // The opponent has the turn, which shows that the alert does not wait for the player's own.
    // Two taps give two lines, so presses are not merged.
    Serve({"SHOOTING_STARTS OPPONENT_FIRST"});
    Tap(match->alertButton.Object());
    Tap(match->alertButton.Object());
    EXPECT_EQ(NextLine(), "RING");
    EXPECT_EQ(NextLine(), "RING");
    // The opponent's ring sounds here.
    Serve({"RING"});
    EXPECT_TRUE(Played("ring"));
}

TEST_F(MatchButtonsTest, TheMenuBoxOpensAndItsOkClosesIt) {
    OpenMatch();
    Tap(match->menuButton.Object());
    EXPECT_TRUE(match->menuBox.ActiveSelf());
    Tap(match->menuOkButton.Object());
    EXPECT_FALSE(match->menuBox.ActiveSelf());
    // The fleet is not fixed in this test, so the ready button must still be there once the box
    // has closed.
    EXPECT_TRUE(match->readyButton.Object().ActiveSelf()) << "the placement goes on";
}

TEST_F(MatchButtonsTest, TheSoundButtonOnTheMatchScreenSilencesTheMusicAndRemembersIt) {
    OpenMatch();
    Tap(match->musicButton.Object());
    EXPECT_FALSE(sound->IsSoundOn);
    EXPECT_FALSE(music->Object().ActiveSelf());
    // A missing key becomes an empty text here and fails the comparison.
    EXPECT_EQ(engine.platform.settings.GetString("Sound").value_or(""), "off");
    Tap(match->musicButton.Object());
    EXPECT_TRUE(sound->IsSoundOn);
    EXPECT_EQ(engine.platform.settings.GetString("Sound").value_or(""), "on");
}

} // namespace
} // namespace bf
