#include "account/Services.h"
#include "app/GameScene.h"
#include "board/BoardSquare.h"
#include "board/GameBoard.h"
#include "board/GridMapping.h"
#include "platform/Displays.h"
#include "platform/Scene.h"
#include "sdl/SdlDriver.h"
#include "sdl/SdlTestPlatform.h"
#include "support/ClientStatics.h"
#include "ui/AvatarSpeakEffect.h"
#include "ui/GenericButton.h"
#include "ui/NavigationMain.h"
#include "ui/TextInputBehaviour.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace bf {
namespace {

// The match screen of the whole client drawn by the SDL renderer in a 540 x 960 window, its
// shooting grid shown, to check what a player sees of the art.
class MatchLook : public testing::Test {
protected:
    MatchLook() {
        test::ResetClientStatics();
        client.emplace(scene);
        driver.Step();
        client->StartSection.SetActive(false);
        Match().section.SetActive(true);
        driver.Step();
    }
    ~MatchLook() override {
        client.reset();
        Services::ResetInstance();
    }

    MatchScreenBuilder::Objects& Match() { return *client->Match; }
    BoardSquare& Square(int x, int y) {
        return *Match().board.cells[GameBoard::CellIndex(x, y)]->GetComponent<BoardSquare>();
    }

    // The frame as drawn.
    test::SurfacePtr Frame() {
        driver.Step();
        return test::SurfacePtr(platform.sdl->window.ReadPixels());
    }

    // The pixels of a cell that differ clearly from the same spot of an untouched cell, as a mask
    // over the cell's square.
    std::vector<bool> Ink(SDL_Surface* frame, int x, int y, int emptyX, int emptyY) {
        const SDL_Point centre = driver.WindowPointOf(*Match().board.cells[GameBoard::CellIndex(x, y)]);
        const SDL_Point empty =
            driver.WindowPointOf(*Match().board.cells[GameBoard::CellIndex(emptyX, emptyY)]);
        std::vector<bool> mask;
        for (int dy = -Half; dy < Half; ++dy) {
            for (int dx = -Half; dx < Half; ++dx) {
                const auto a = test::PixelAt(frame, centre.x + dx, centre.y + dy);
                const auto b = test::PixelAt(frame, empty.x + dx, empty.y + dy);
                mask.push_back(std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 90);
            }
        }
        return mask;
    }

    // Half a cell's side in pixels, a little inside the cell (a cell is about 46 pixels here).
    static constexpr int Half = 20;

    test::SdlTestPlatform platform{540, 960};
    Scene scene{platform.Services()};
    test::SdlDriver driver{*platform.sdl, scene};
    std::optional<GameScene> client;
};

int Count(const std::vector<bool>& mask) {
    int count = 0;
    for (bool set : mask) {
        count += set;
    }
    return count;
}

TEST_F(MatchLook, AHitAndAMissDifferInShapeAsWellAsColour) {
    Match().board.gameBoard.StartShooting();
    Square(2, 2).ButtonObject->SetActive(false);
    Square(2, 2).ShotSucceed->SetActive(true);
    Square(4, 2).ButtonObject->SetActive(false);
    Square(4, 2).ShotMissed->SetActive(true);
    // Without the wave crests every cell differs from an empty one only by its marker; the empty
    // cells compared with have lost their buttons too, as the shot cells have.
    auto& water = *Match().board.boardObject.Find("Background");
    water.Find("WavesA")->SetActive(false);
    water.Find("WavesB")->SetActive(false);
    Square(6, 2).ButtonObject->SetActive(false);
    Square(6, 4).ButtonObject->SetActive(false);
    auto frame = Frame();
    const auto hit = Ink(frame.get(), 2, 2, 6, 2);
    const auto miss = Ink(frame.get(), 4, 2, 6, 4);
    const int cellPixels = 4 * Half * Half;
    EXPECT_GT(Count(hit), cellPixels / 10) << "the explosion is drawn";
    EXPECT_GT(Count(miss), cellPixels / 10) << "the splash is drawn";
    int both = 0;
    int either = 0;
    for (std::size_t i = 0; i < hit.size(); ++i) {
        both += hit[i] && miss[i];
        either += hit[i] || miss[i];
    }
    // Seen without colour, the two markers cover clearly different pixels.
    EXPECT_LT(static_cast<double>(both) / either, 0.5) << both << " of " << either;
}

TEST_F(MatchLook, TheWaterMovesWithGameTimeAndAShipIsAHullNotABar) {
    auto first = Frame();
    driver.StepSeconds(1.5);
    auto later = Frame();
    // Somewhere on the board the picture has changed, with nothing but time passing.
    const auto& background = *Match().board.boardObject.Find("Background");
    const SDL_Point centre = driver.WindowPointOf(background);
    int changed = 0;
    for (int dy = -150; dy <= 150; dy += 3) {
        for (int dx = -150; dx <= 150; dx += 3) {
            const auto a = test::PixelAt(first.get(), centre.x + dx, centre.y + dy);
            const auto b = test::PixelAt(later.get(), centre.x + dx, centre.y + dy);
            changed += a.r != b.r || a.g != b.g || a.b != b.b;
        }
    }
    EXPECT_GT(changed, 50);

    // The size-5 ship laid across the bottom row: its bow tapers, so the hull is much thinner at
    // its forward end than amidships.
    Match().board.gameBoard.PositionShip(5, 2, 9, true, false);
    auto frame = Frame();
    const auto thickness = [&](double cell) {
        const Vector3 at{static_cast<float>(LargeBoardMapping.XOf(2) + LargeBoardMapping.pitchX * cell),
                         static_cast<float>(LargeBoardMapping.YOf(9)), 0};
        const SDL_Point point = driver.WindowPointOf(Match().board.boardObject.Position() + at);
        const auto water = test::PixelAt(frame.get(), point.x, point.y - 40);
        int rows = 0;
        for (int dy = -30; dy <= 30; ++dy) {
            const auto pixel = test::PixelAt(frame.get(), point.x, point.y + dy);
            rows +=
                std::abs(pixel.r - water.r) + std::abs(pixel.g - water.g) + std::abs(pixel.b - water.b) > 60;
        }
        return rows;
    };
    const int amidships = thickness(2);
    const int bow = thickness(4.45);
    EXPECT_GT(amidships, 25);
    EXPECT_LT(bow, amidships * 0.6) << "bow " << bow << ", amidships " << amidships;
}

TEST_F(MatchLook, APlayersNameLiesBelowTheSpeakingHaloInFull) {
    // The halo as large and as low as speaking makes it: enlarged, and shaken down its furthest.
    auto& panel = Match().myPanel;
    auto& speaking = *panel.object.Find("PortraitSpeaking");
    speaking.GetComponent<AvatarSpeakEffect>()->SetEnabled(false);
    speaking.SetActive(true);
    speaking.SetLocalScale(Vector3::One() * speaking.GetComponent<AvatarSpeakEffect>()->enlargementFactor);
    speaking.SetLocalPosition({0, -speaking.GetComponent<AvatarSpeakEffect>()->shakeAmount, 0});
    panel.name.SetText("");
    auto unnamed = Frame();
    panel.name.SetText("Wingleberry"); // with a descender
    auto named = Frame();

    // The name's pixels are those the text changed; none of them lies on the halo's amber.
    const SDL_Point centre = driver.WindowPointOf(panel.object);
    int namePixels = 0;
    int onHalo = 0;
    for (int y = centre.y; y < centre.y + 120; ++y) {
        for (int x = centre.x - 80; x <= centre.x + 80; ++x) {
            const auto before = test::PixelAt(unnamed.get(), x, y);
            const auto after = test::PixelAt(named.get(), x, y);
            if (before.r == after.r && before.g == after.g && before.b == after.b) {
                continue;
            }
            ++namePixels;
            // The accent (242, 165, 65) under the text.
            onHalo += std::abs(before.r - 242) + std::abs(before.g - 165) + std::abs(before.b - 65) < 40;
        }
    }
    EXPECT_GT(namePixels, 100) << "the name is drawn";
    EXPECT_EQ(onHalo, 0) << "the name is drawn over the halo";
}

} // namespace
} // namespace bf
