/*
 * Checks the two ways out of the start screen. Single play sets the mode flag and the avatar
 * selection's next action, and Continue then follows that action; multi play clears the flag and
 * opens the login screen. The flag and the action are static and outlive a test, so they are set
 * to the opposite value where a tap is expected to change them. Device requests show when the
 * login screen really starts.
 */
#include "support/LoginSceneFixture.h"

#include "app/AvatarSelectionBuilder.h"
#include "app/SceneKit.h"
#include "app/StartScreenBuilder.h"
#include "ui/AvatarSelectionController.h"

namespace bf::test {
namespace {

// The start screen shown first, leading to the avatar selection or to the login screen.
class StartScreen : public LoginSceneFixture {
protected:
    void SetUp() override {
        // Another choice made earlier in the process must not decide this test.
        AvatarSelectionController::Action = OnSelectGoto::GotoSettings;
        BuildScreens(false);
        // Has to follow BuildScreens, which supplies the login section whose address is passed on.
        start.emplace(StartScreenBuilder::Build(game.StartSection, &avatars.Section, &screens->LoginSection));
        engine.Step();
    }

    // Declared before avatars, whose builder takes its address as the section to continue to.
    GameObject& singlePlayer = SceneKit::Screen(game.Screens, "SinglePlayerSection", false);
    AvatarSelectionBuilder::Objects avatars =
        AvatarSelectionBuilder::Build(game.Screens, {&services, &singlePlayer});
    // Optional because it can be built only in SetUp, once the login section exists.
    std::optional<StartScreenBuilder::Objects> start;
};

TEST_F(StartScreen, SinglePlayLeadsThroughTheAvatarSelectionToTheSinglePlayerSection) {
    Tap(start->SinglePlayerButton);
    EXPECT_TRUE(Logged("onSinglePlayerClicked"));
    EXPECT_TRUE(SinglePlayerMultiPlayerController::isSinglePlayerSelected);
    // SetUp left GotoSettings here, so this value can only come from the tap.
    EXPECT_EQ(AvatarSelectionController::Action, OnSelectGoto::StartSinglePlayer);
    ASSERT_TRUE(avatars.Section.ActiveSelf());
    EXPECT_FALSE(game.StartSection.ActiveSelf());
    EXPECT_TRUE(HeaderShown());
    EXPECT_EQ(HeaderTitle(), "Avatar Select");

    Tap(avatars.ContinueButton);
    EXPECT_TRUE(singlePlayer.ActiveSelf());
    EXPECT_FALSE(screens->LoginSection.ActiveSelf());
}

TEST_F(StartScreen, MultiPlayLeadsToTheLoginScreenWhichStartsOnlyThenAndBackReturns) {
    // Lets work in progress finish first, so that the empty list shows the hidden login screen has
    // not registered the device.
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(RequestsTo(RegisterDevicePath).empty());
    // Set to the opposite, so the false checked below is the tap's doing.
    SinglePlayerMultiPlayerController::isSinglePlayerSelected = true;

    Tap(start->MultiPlayerButton);
    EXPECT_TRUE(Logged("onMultiPlayerClicked"));
    EXPECT_FALSE(SinglePlayerMultiPlayerController::isSinglePlayerSelected);
    ASSERT_TRUE(screens->LoginSection.ActiveSelf());
    EXPECT_FALSE(game.StartSection.ActiveSelf());
    EXPECT_TRUE(HeaderShown());
    EXPECT_EQ(HeaderTitle(), "Login");
    // The login screen's first activation registers the device.
    ASSERT_TRUE(StepUntil([&] { return RequestsTo(RegisterDevicePath).size() == 1; }));

    Tap(*game.Header.BackButton);
    EXPECT_TRUE(game.StartSection.ActiveSelf());
    EXPECT_FALSE(screens->LoginSection.ActiveSelf());
    EXPECT_FALSE(HeaderShown());
    EXPECT_EQ(HeaderTitle(), "");

    // Coming back does not repeat the login screen's start->
    Tap(start->MultiPlayerButton);
    // Gives a second registration time to arrive; without it the count of one could be read too
    // early.
    ASSERT_TRUE(Settle());
    EXPECT_EQ(RequestsTo(RegisterDevicePath).size(), 1u);
}

} // namespace
} // namespace bf::test
