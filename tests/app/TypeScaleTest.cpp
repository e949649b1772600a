#include "ui/TypeScale.h"
#include "app/GameScene.h"
#include "app/LeaderboardScreenBuilder.h"
#include "match/Chat.h"
#include "platform/Displays.h"
#include "platform/GameObject.h"
#include "platform/headless/HeadlessEngine.h"
#include "screens/Leaderboard.h"
#include "screens/LeaderboardItem.h"
#include "support/ClientStatics.h"
#include "ui/ShrinkToFit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace bf {
namespace {

// Every text of every screen, with the size in pixels it is drawn at in a 540 x 960 window.
class TypeScaleTest : public testing::Test {
protected:
    TypeScaleTest() {
        test::ResetClientStatics();
        client.emplace(engine.scene);
        engine.Step();
    }
    ~TypeScaleTest() override { client.reset(); }

    struct Found {
        const TextDisplay* text;
        float pixels;
        std::string path;
    };

    // The pixels of one world unit across a 540-wide window.
    float PixelsPerUnit() const {
        const float across =
            engine.ScreenPointOf(Vector3{1, 0, 0}).x - engine.ScreenPointOf(Vector3{0, 0, 0}).x;
        return across * 540.0f / static_cast<float>(engine.platform.screen.width);
    }

    void Collect(const GameObject& object, const std::string& path, std::vector<Found>& out) const {
        const std::string here = path + "/" + object.Name();
        if (const auto* text = object.GetComponent<TextDisplay>()) {
            const float scale = std::fabs(object.LossyScale().y);
            out.push_back({text, text->fontSize * scale * PixelsPerUnit(), here});
        }
        for (const auto* child : object.Children()) {
            Collect(*child, here, out);
        }
    }

    std::vector<Found> Texts() {
        std::vector<Found> found;
        for (const auto* object : engine.scene.Root().Children()) {
            Collect(*object, "", found);
        }
        return found;
    }

    HeadlessEngine engine;
    std::optional<GameScene> client;
};

TEST_F(TypeScaleTest, EveryTextOfEveryScreenIsOnTheScaleAndNoneIsSmallerThan17PixelsAt540By960) {
    // What only appears later: a leaderboard row with a long name and a chat bubble.
    auto& row = engine.scene.Instantiate(client->Leaderboard->Controller.LeaderboardItemTemplate,
                                         client->Leaderboard->ContentHolder);
    row.GetComponent<LeaderboardItem>()->UsernameTitle->SetText("Wolfeschlegelsteinhausenbergerdorff");
    client->Chat->chat.AddBubble("Ahoy", true);
    engine.Step();

    const float smallest = TypeScale::Small * PixelsPerUnit();
    EXPECT_GE(smallest, 16.5f);
    const auto texts = Texts();
    ASSERT_GT(texts.size(), 100u);
    for (const auto& found : texts) {
        SCOPED_TRACE(found.path);
        EXPECT_GE(found.pixels, smallest - 0.01f);
        // A text that shrinks to fit its box starts from a step of the scale; every other is on one.
        const auto* fit = found.text->Object().GetComponent<ShrinkToFit>();
        const float scale = std::fabs(found.text->Object().LossyScale().y);
        const float size = (fit != nullptr ? fit->fullSize : found.text->fontSize) * scale;
        const bool onScale = std::any_of(std::begin(TypeScale::Steps), std::end(TypeScale::Steps),
                                         [&](float step) { return std::fabs(step - size) < 1e-3f; });
        EXPECT_TRUE(onScale) << size;
    }
}

} // namespace
} // namespace bf
