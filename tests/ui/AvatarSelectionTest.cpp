/*
 * Drives the avatar selection screen through real navigation and touches on a headless engine, and
 * checks which item is highlighted, which avatar is stored and which section is shown. The fixture
 * builds four items, each with its own button and hidden highlight, between a previous section and
 * a single-player section. A test sets the stored avatar or the static action first and then calls
 * Open, since the highlight is looked at after the screen has been shown. Avatars count from 0 and
 * items from 1, so avatar 2 belongs to item 3.
 */
#include "UiTestScene.h"

#include "account/Services.h"
#include "platform/Scene.h"
#include "ui/AvatarItem.h"
#include "ui/AvatarSelectionController.h"

#include <algorithm>
#include <vector>

namespace bf::test {
namespace {

// A selection screen of four items reached from a previous section, with the account-service client
// on its own object (no request runner: requests fail, which these tests do not look at).
class AvatarSelectionTest : public UiTestScene {
protected:
    AvatarSelectionTest() {
        // The instance is shared by the whole process, so it is reset here and again in the
        // destructor to keep one test's services out of the next.
        Services::ResetInstance();
        services = &engine.scene.CreateObject("Services").AddComponent<Services>();
        previous = &engine.scene.CreateObject("Previous");
        singlePlayer = &engine.scene.CreateObject("SinglePlayer");
        singlePlayer->SetActive(false);
        selection = &engine.scene.CreateObject("Selection");
        controller = &selection->AddComponent<AvatarSelectionController>();
        controller->SectionSinglePlayer = singlePlayer;
        controller->services = services;
        for (int index = 1; index <= 4; ++index) {
            auto& object = selection->CreateChild("Item" + std::to_string(index));
            // Puts the items at x = -1.8, -0.6, 0.6 and 1.8. Their boxes are 1 wide, which leaves
            // gaps of 0.2, so a touch at an item's centre hits that item alone.
            object.SetLocalPosition({static_cast<float>(index) * 1.2f - 3, 0, 0});
            object.AddComponent<BoxShape2D>(Vector2{1, 1});
            auto& item = object.AddComponent<AvatarItem>();
            item.Index = index;
            item.avatarSelectController = controller;
            item.Selected = &object.CreateChild("Selected");
            item.Selected->SetActive(false);
            auto& button = object.AddComponent<GenericButton>();
            // The target is the item's own object, so a press sends OnSelect to the AvatarItem
            // beside the button.
            button.target = &object;
            button.broadcastMessage = "OnSelect";
            items.push_back(&item);
        }
        // Hidden until Open navigates to it, so that each test sees the screen being shown.
        selection->SetActive(false);
        engine.Step();
    }
    ~AvatarSelectionTest() override { Services::ResetInstance(); }

    void Open() {
        NavigationMain::NavigateTo(*selection, *previous, true, "Avatar");
        engine.Step();
    }

    // The numbers of the items whose highlight is shown.
    std::vector<int> Highlighted() const {
        std::vector<int> shown;
        for (const auto* item : items) {
            if (item->Selected->ActiveSelf()) {
                shown.push_back(item->Index);
            }
        }
        return shown;
    }

    Services* services = nullptr;
    GameObject* previous = nullptr;
    GameObject* singlePlayer = nullptr;
    GameObject* selection = nullptr;
    AvatarSelectionController* controller = nullptr;
    std::vector<AvatarItem*> items;
};

TEST_F(AvatarSelectionTest, TheItemOfTheUsersAvatarIsHighlightedWhenTheScreenIsShown) {
    services->myAvatar = 2;
    Open();
    EXPECT_EQ(Highlighted(), std::vector<int>{3});
    // The vector counts from 0, so items[2] is the item with Index 3.
    EXPECT_EQ(AvatarItem::activeSelection, items[2]);

    NavigationMain::Back();
    services->myAvatar = 0;
    Open();
    EXPECT_EQ(Highlighted(), std::vector<int>{1}) << "the earlier highlight goes";

    NavigationMain::Back();
    // Avatar 9 would need item 10. Item 1 therefore keeps the highlight it got from avatar 0.
    services->myAvatar = 9;
    Open();
    EXPECT_EQ(Highlighted(), std::vector<int>{1}) << "an avatar without an item changes nothing";
}

// Online and in single play alike, the pick is taken at once and the screen stays until the player
// leaves it.
TEST_F(AvatarSelectionTest, TouchingItemFourTakesAvatarThreeStaysAndIsHighlightedNextTime) {
    for (const auto action : {OnSelectGoto::GotoSettings, OnSelectGoto::StartSinglePlayer}) {
        SCOPED_TRACE(static_cast<int>(action));
        AvatarSelectionController::Action = action;
        // Put back to 0 on each pass, so that the 3 expected below can only come from this pass's
        // touch.
        services->myAvatar = 0;
        Open();
        ASSERT_EQ(Highlighted(), std::vector<int>{1});
        TouchDown(1, items[3]->Object());
        engine.Step();
        EXPECT_EQ(services->myAvatar, 3) << "taken at once, before any reply";
        const auto lines = engine.platform.log.Lines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), "4"), lines.end()) << "the item's number is logged";
        EXPECT_TRUE(selection->ActiveSelf()) << "the screen stays";
        EXPECT_FALSE(previous->ActiveSelf());
        // The lift has to be seen by a step: buttons share one press lock, and while it is held
        // the next pass's touch would deliver nothing.
        engine.input.EndTouch(1);
        engine.Step();
        NavigationMain::Back();
        ASSERT_TRUE(previous->ActiveSelf());
    }

    // No touch this time: the highlight on item 4 comes from the avatar 3 stored in the last pass.
    Open();
    EXPECT_EQ(Highlighted(), std::vector<int>{4});
    EXPECT_EQ(AvatarItem::activeSelection, items[3]);
}

TEST_F(AvatarSelectionTest, ContinueOpensTheSinglePlayerSectionOnlyForSinglePlay) {
    for (const auto action :
         {OnSelectGoto::StartMultiPlayer, OnSelectGoto::GotoSettings, OnSelectGoto::StartSinglePlayer}) {
        SCOPED_TRACE(static_cast<int>(action));
        // The action is static and outlives a pass, so it is set each time before the screen
        // opens.
        AvatarSelectionController::Action = action;
        Open();
        selection->SendMessageDown("onContinueClicked");
        const bool single = action == OnSelectGoto::StartSinglePlayer;
        EXPECT_EQ(singlePlayer->ActiveSelf(), single);
        EXPECT_EQ(selection->ActiveSelf(), !single);
        if (single) {
            // Single play lies one section deeper, so this pass needs an extra step back before
            // onBackClicked can lead from the selection to the previous section.
            NavigationMain::Back();
            EXPECT_TRUE(selection->ActiveSelf()) << "back from single play returns to the selection";
        }
        selection->SendMessageDown("onBackClicked");
        EXPECT_TRUE(previous->ActiveSelf());
        EXPECT_FALSE(selection->ActiveSelf());
    }
    EXPECT_EQ(services->myAvatar, 0) << "no button but an item sends an avatar";
}

TEST_F(AvatarSelectionTest, AGoneItemIsNoLongerTheActiveSelection) {
    Open();
    // The stored avatar is 0 by default, so item 1 is active after opening.
    ASSERT_EQ(AvatarItem::activeSelection, items[0]);
    engine.scene.Destroy(items[0]->Object());
    engine.Step();
    // The pointer is static and would dangle once the item is destroyed. The tap on item 2
    // afterwards shows that picking still works without an earlier selection.
    EXPECT_EQ(AvatarItem::activeSelection, nullptr);
    engine.Tap(items[1]->Object());
    EXPECT_EQ(services->myAvatar, 1);
}

} // namespace
} // namespace bf::test
