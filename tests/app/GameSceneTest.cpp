#include "app/GameScene.h"
#include "app/SceneKit.h"
#include "platform/Displays.h"
#include "platform/headless/HeadlessEngine.h"
#include "ui/GenericButton.h"
#include "ui/NavigationHeader.h"
#include "ui/NavigationMain.h"
#include "ui/TextInputBehaviour.h"

#include <gtest/gtest.h>

namespace bf {
namespace {

// The client's scene on a headless phone, as a fresh process starts it.
class GameSceneTest : public testing::Test {
protected:
    GameSceneTest() {
        GenericButton::ResetForTests();
        NavigationMain::ResetForTests();
        TextInputBehaviour::ResetForTests();
        engine.scene.GetInput().SetMobile(true);
    }

    void Tap(const GameObject& object) {
        engine.input.BeginTouch(1, engine.ScreenPointOf(object));
        engine.Step();
        engine.input.EndTouch(1);
        engine.Step();
    }

    HeadlessEngine engine;
    GameScene game{engine.scene};
};

TEST_F(GameSceneTest, StartsWithTheStartSectionOnAScreenFifteenUnitsWide) {
    engine.Step();
    const auto& camera = engine.scene.MainCamera();
    EXPECT_NEAR(camera.orthographicSize * camera.Aspect() * 2, SceneKit::ScreenWidth, 1e-4);
    EXPECT_TRUE(game.StartSection.ActiveInHierarchy());
    EXPECT_FALSE(game.HeaderBar.ActiveSelf());
    EXPECT_EQ(NavigationMain::Instance, &game.Navigation);
    EXPECT_EQ(engine.platform.ads.initializeCount, 1);
    EXPECT_NE(engine.scene.Find("Star"), nullptr);
}

TEST_F(GameSceneTest, TheHeaderShowsTheTitleAtTheTopAndItsBackButtonReturns) {
    auto& other = SceneKit::Section(game.Screens, "OtherSection", false);
    engine.Step();

    NavigationMain::NavigateTo(other, game.StartSection, true, "Settings");
    engine.Step();
    EXPECT_TRUE(other.ActiveInHierarchy());
    EXPECT_FALSE(game.StartSection.ActiveInHierarchy());
    ASSERT_TRUE(game.HeaderBar.ActiveInHierarchy());
    EXPECT_EQ(game.Header.TextField->Text(), "Settings");
    const float top = engine.scene.MainCamera().orthographicSize;
    EXPECT_NEAR(game.HeaderBar.Position().y, top, 1e-3) << "pinned to the top edge";

    Tap(*game.Header.BackButton);
    EXPECT_TRUE(game.StartSection.ActiveInHierarchy());
    EXPECT_FALSE(other.ActiveInHierarchy());
    EXPECT_FALSE(game.HeaderBar.ActiveInHierarchy());
    EXPECT_TRUE(engine.platform.log.Contains("History.count2"));
}

} // namespace
} // namespace bf
