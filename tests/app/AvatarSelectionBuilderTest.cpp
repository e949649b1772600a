/*
 * Drives the avatar selection screen by touch and checks what it shows, stores and sends. A touch
 * on an item changes myAvatar in the same frame; with a signed-in user in the online editor a
 * request follows, whose completion the fixture collects, while in single play nothing is sent.
 * The static AvatarSelectionController::Action says where the screen was reached from, so a test
 * that depends on it sets it before Open. Items count from 1 and avatars from 0, so avatar 6 is
 * item 7, found at Items[6].
 */
#include "app/AvatarSelectionBuilder.h"
#include "platform/Displays.h"
#include "support/AccountScreensScene.h"
#include "ui/AvatarItem.h"
#include "ui/AvatarSelectionController.h"

#include <vector>

namespace bf::test {
namespace {

// The client's scene with a user signed in, and the avatar selection screen built below the
// screens, opened from the start section.
class AvatarSelectionBuilderTest : public AccountScreensScene {
protected:
    AvatarSelectionBuilderTest() {
        // A known start value: avatar 0 means that item 1 is the highlighted one when the screen
        // opens.
        services->myAvatar = 0;
        completions = services->onSetAvatarCompleted.Subscribe(
            [this](Services&, const ServicesEventArgs& args) { completed.push_back(args); });
    }
    // The callback writes to completed, which is destroyed before completions and before the base
    // class with its services, so it is disconnected while the vector still exists.
    ~AvatarSelectionBuilderTest() override { completions.Disconnect(); }

    void Open() { AccountScreensScene::Open(screen.Section, "Avatar"); }

    // A finger down on an object where it is shown, for one frame.
    void TouchDown(const GameObject& object) {
        // Each touch takes a new finger number, and Lift ends the latest one, so every TouchDown
        // needs its Lift before the next.
        engine.input.BeginTouch(++finger, engine.ScreenPointOf(object));
        engine.Step();
    }
    void Lift() {
        engine.input.EndTouch(finger);
        engine.Step();
    }

    // Returns the Index of every item whose frame is active, in item order. Comparing the whole
    // list with one number also proves that no second item is highlighted.
    std::vector<int> Highlighted() const {
        std::vector<int> shown;
        for (const auto* item : screen.Items) {
            if (item->Selected->ActiveSelf()) {
                shown.push_back(item->Index);
            }
        }
        return shown;
    }

    // Declared before screen, whose initialiser passes its address to Build as the place where
    // Continue leads.
    GameObject& singlePlayer = SceneKit::Screen(game.Screens, "SinglePlayerSection", false);
    AvatarSelectionBuilder::Objects screen =
        AvatarSelectionBuilder::Build(game.Screens, {services, &singlePlayer});
    Event<Services&, const ServicesEventArgs&>::Subscription completions;
    std::vector<ServicesEventArgs> completed;
    int finger = 0;
};

TEST_F(AvatarSelectionBuilderTest, EveryPortraitIsAnItemOnScreenAndClearOfTheHeader) {
    Open();
    ASSERT_EQ(screen.Items.size(), 12u);
    const auto& display = engine.platform.screen;
    for (const auto* item : screen.Items) {
        SCOPED_TRACE(item->Index);
        const auto& object = item->Object();
        EXPECT_EQ(object.Find("Portrait")->GetComponent<ImageDisplay>()->image,
                  "avatar_" + std::to_string(item->Index));
        // Tests the four points 1.9 units from the centre both ways. Each must lie within the
        // display, and the shape found there must be the item's own, so a touch near a corner is
        // not taken by the header or a neighbour.
        for (const float dx : {-1.9f, 1.9f}) {
            for (const float dy : {-1.9f, 1.9f}) {
                const Vector3 corner = object.Position() + Vector3{dx, dy, 0};
                const Vector2 pixel = engine.ScreenPointOf(corner);
                EXPECT_TRUE(pixel.x > 0 && pixel.x < display.width && pixel.y > 0 &&
                            pixel.y < display.height);
                const auto* shape = engine.scene.ShapeAt(corner.XY());
                EXPECT_TRUE(shape != nullptr && &shape->Object() == &object) << "nothing lies over the item";
            }
        }
    }
    EXPECT_EQ(Highlighted(), std::vector<int>{1}) << "the user's avatar 0 is item 1";
}

// The online profile editor sends the pick and stays until Back.
TEST_F(AvatarSelectionBuilderTest, TouchingAnItemTakesItsAvatarAtOnceSendsItAndStays) {
    AvatarSelectionController::Action = OnSelectGoto::StartMultiPlayer;
    Open();
    EXPECT_FALSE(screen.ContinueButton.Object().ActiveSelf()) << "continue is only for single play";
    TouchDown(screen.Items[6]->Object());
    EXPECT_EQ(services->myAvatar, 6) << "in the frame of the touch, before any reply";
    EXPECT_EQ(Highlighted(), std::vector<int>{7});
    EXPECT_TRUE(screen.Section.ActiveInHierarchy());
    // No reply has been handled yet, so the new avatar and highlight above come from the touch
    // itself.
    EXPECT_TRUE(completed.empty());
    Lift();

    ASSERT_TRUE(StepUntil([&] { return !completed.empty(); }));
    EXPECT_TRUE(completed.front().success) << completed.front().error.value_or("");
    const auto requests = server.Requests();
    // One touch makes exactly one request, and its avatar field carries the 0-based 6 and not the
    // item's 7.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/update_preferences.php");
    EXPECT_EQ(requests[0].Field("avatar"), "6");
    EXPECT_EQ(requests[0].Field("email"), "ann@example.com");

    EXPECT_TRUE(screen.Section.ActiveInHierarchy()) << "the reply leaves the screen as it is";
    Tap(screen.BackButton);
    ASSERT_TRUE(game.StartSection.ActiveInHierarchy());
    Open();
    EXPECT_EQ(Highlighted(), std::vector<int>{7}) << "shown again, the new choice is highlighted";
}

// In single play the guest has no account: a pick other than the framed one is kept here, sends
// nothing and the screen stays until Continue.
TEST_F(AvatarSelectionBuilderTest, TheGuestsPickIsKeptLocallyAndTheScreenStaysUntilContinue) {
    AvatarSelectionController::Action = OnSelectGoto::StartSinglePlayer;
    Open();
    // Two picks in a row show that the first does not leave the screen and that the second
    // replaces it; 9 is still the choice after Continue.
    for (int item : {4, 9}) {
        TouchDown(screen.Items[static_cast<std::size_t>(item)]->Object());
        Lift();
        EXPECT_EQ(services->myAvatar, item);
        EXPECT_TRUE(screen.Section.ActiveInHierarchy());
    }
    // Half a second of frames gives a wrongly sent request time to arrive before the count is
    // read.
    engine.StepSeconds(0.5);
    EXPECT_EQ(server.RequestCount(), 0);
    EXPECT_TRUE(screen.Section.ActiveInHierarchy());
    TouchDown(screen.ContinueButton.Object());
    Lift();
    EXPECT_TRUE(singlePlayer.ActiveInHierarchy());
    EXPECT_EQ(services->myAvatar, 9);
}

TEST_F(AvatarSelectionBuilderTest, ContinueLeadsToSinglePlayOnlyWhenChosenAndBackReturns) {
    AvatarSelectionController::Action = OnSelectGoto::GotoSettings;
    Open();
    EXPECT_FALSE(screen.ContinueButton.Object().ActiveSelf()) << "no continue when reached from settings";
    // The button is hidden and cannot be touched, so the message calls its handler directly to
    // show that the handler itself checks Action.
    screen.Section.SendMessageDown("onContinueClicked");
    EXPECT_TRUE(screen.Section.ActiveInHierarchy()) << "continue does nothing when reached from settings";
    NavigationMain::Back();

    AvatarSelectionController::Action = OnSelectGoto::StartSinglePlayer;
    Open();
    TouchDown(screen.ContinueButton.Object());
    Lift();
    EXPECT_TRUE(singlePlayer.ActiveInHierarchy());
    EXPECT_FALSE(screen.Section.ActiveInHierarchy());
    EXPECT_FALSE(game.HeaderBar.ActiveSelf()) << "single play shows no header";

    // Back from single play must return to this screen and bring back the header with its title; a
    // second Back then leads to the start section.
    NavigationMain::Back();
    engine.Step();
    ASSERT_TRUE(screen.Section.ActiveInHierarchy());
    EXPECT_EQ(game.Header.TextField->Text(), "Avatar");
    TouchDown(screen.BackButton.Object());
    Lift();
    EXPECT_TRUE(game.StartSection.ActiveInHierarchy());
    EXPECT_FALSE(screen.Section.ActiveInHierarchy());
    EXPECT_EQ(server.RequestCount(), 0) << "only an item sends an avatar";
}

} // namespace
} // namespace bf::test
