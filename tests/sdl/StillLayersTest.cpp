#include "platform/Displays.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/sdl/SdlRenderer.h"
#include "sdl/SdlDriver.h"
#include "sdl/SdlTestPlatform.h"
#include "ui/Art.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace bf {
namespace {

// A board as the match screen has one: a background and water at the back, waves that move in the
// middle, cells, hit markers, a turned ship and a label above them, and a spinner on top. Each case
// changes something and checks that the frame drawn from the kept still layers is the frame drawn
// whole, pixel for pixel.
class StillLayers : public testing::Test {
protected:
    StillLayers() {
        Shape("Back", {0, 0, 0}, {20, 20}, {0.05f, 0.2f, 0.35f, 1}, 0);
        Shape("Water", {0, 0, 0}, {5.5f, 5.5f}, {1, 1, 1, 1}, 1).GetComponent<ImageDisplay>()->image =
            Art::Water;
        // Large enough (640 pixels) to be copied in pieces, leaving out its clear parts.
        waves = &Shape("Waves", {0, 0, 0}, {5, 5}, {1, 1, 1, 0.4f}, 2);
        waves->GetComponent<ImageDisplay>()->image = Art::WavesA;
        for (int i = 0; i < 16; ++i) {
            Shape("Cell" + std::to_string(i),
                  {-1.5f + static_cast<float>(i % 4), -1.5f + static_cast<float>(i / 4), 0}, {0.9f, 0.9f},
                  {0.55f, 0.8f, 0.9f, 0.18f}, 3);
        }
        hit = &Shape("Hit", {0.5f, 0.5f, 0}, {0.8f, 0.8f}, {1, 1, 1, 1}, 4);
        hit->GetComponent<ImageDisplay>()->image = Art::HitMarker;
        hit->SetActive(false);
        ship = &Shape("Ship", {-1.5f, 0, 0}, {3, 0.7f}, {1, 1, 1, 1}, 5);
        ship->GetComponent<ImageDisplay>()->image = Art::Hull(3);
        ship->SetLocalRotation({0, 0, 90});
        auto& label = scene.CreateObject("Label");
        label.SetLocalPosition({0, 3, 0});
        label.SetDrawOrder(6);
        label.AddComponent<TextDisplay>("Your turn", 0.5f);
        spinner = &Shape("Spinner", {0, -3.5f, 0}, {0.5f, 0.5f}, {1, 0.8f, 0.2f, 1}, 7);
        driver.Step();
    }

    GameObject& Shape(const std::string& name, Vector3 at, Vector2 size, Colour colour, int order) {
        auto& object = scene.CreateObject(name);
        object.SetLocalPosition(at);
        object.SetDrawOrder(order);
        object.AddComponent<ImageDisplay>(size, colour);
        return object;
    }

    // One frame in which the given things moved a little.
    void Frame(bool wavesMove, bool spinnerMoves = true) {
        ++tick;
        if (wavesMove) {
            waves->SetLocalPosition({0.01f * static_cast<float>(tick % 7), 0, 0});
            waves->GetComponent<ImageDisplay>()->colour.a = 0.3f + 0.05f * static_cast<float>(tick % 5);
        }
        if (spinnerMoves) {
            spinner->SetLocalRotation({0, 0, 10.0f * static_cast<float>(tick)});
        }
        driver.Step();
    }

    static std::vector<Uint8> Bytes(SDL_Surface* surface) {
        std::vector<Uint8> bytes(static_cast<std::size_t>(surface->pitch) *
                                 static_cast<std::size_t>(surface->h));
        std::memcpy(bytes.data(), surface->pixels, bytes.size());
        return bytes;
    }

    // The window as this frame drew it, beside the same frame drawn whole by a renderer that keeps
    // nothing; both must be the same.
    void ExpectSameAsDrawnWhole(const char* what) {
        SCOPED_TRACE(what);
        test::SurfacePtr kept(platform.sdl->window.ReadPixels());
        ASSERT_NE(kept, nullptr);
        reference.keepStillLayers = false;
        reference.Invalidate();
        reference.Draw(scene.CurrentDrawList(), scene.MainCamera());
        test::SurfacePtr whole(platform.sdl->window.ReadPixels());
        ASSERT_NE(whole, nullptr);
        ASSERT_EQ(kept->w, whole->w);
        ASSERT_EQ(kept->h, whole->h);
        const auto a = Bytes(kept.get());
        const auto b = Bytes(whole.get());
        std::size_t differing = 0;
        for (std::size_t i = 0; i < a.size(); ++i) {
            differing += a[i] != b[i] ? 1 : 0;
        }
        EXPECT_EQ(differing, 0u) << "bytes that differ from the frame drawn whole";
    }

    test::SdlTestPlatform platform{720, 1280};
    Scene scene{platform.Services()};
    test::SdlDriver driver{*platform.sdl, scene};
    SdlRenderer& renderer = platform.sdl->renderer;
    SdlRenderer reference{platform.sdl->window.Renderer(), platform.sdl->fonts, platform.sdl->textMetrics,
                          platform.log,
                          [this](const std::string& name) { return platform.sdl->assets.ImageFile(name); }};
    GameObject* waves = nullptr;
    GameObject* hit = nullptr;
    GameObject* ship = nullptr;
    GameObject* spinner = nullptr;
    int tick = 0;
};

TEST_F(StillLayers, WithTheWavesMovingTheLayersBehindThemAreKeptAndTheFrameIsTheSame) {
    Frame(true);
    Frame(true);
    EXPECT_EQ(renderer.StillCommands(), 2u) << "the background and the water";
    ExpectSameAsDrawnWhole("waves moving");

    hit->SetActive(true); // a hit above the waves
    Frame(true);
    EXPECT_EQ(renderer.StillCommands(), 2u);
    ExpectSameAsDrawnWhole("a hit above the moving waves");
}

TEST_F(StillLayers, AHitAMovedShipAndAResizeRedrawTheKeptLayers) {
    // Only the spinner moves: everything below it is kept, once it has stayed so for a while.
    Frame(false);
    const std::size_t belowSpinner = renderer.StillCommands();
    EXPECT_GT(belowSpinner, 20u);
    Frame(false);
    ExpectSameAsDrawnWhole("drawn from the kept layers");

    hit->SetActive(true);
    Frame(false);
    EXPECT_LT(renderer.StillCommands(), belowSpinner) << "the layers from the hit on are drawn again";
    ExpectSameAsDrawnWhole("a hit");
    for (int i = 0; i < SdlRenderer::GrowFrames + 1; ++i) {
        Frame(false);
    }
    EXPECT_EQ(renderer.StillCommands(), belowSpinner + 1) << "the hit is kept once it stays";
    ExpectSameAsDrawnWhole("the hit kept");

    ship->SetLocalPosition({1.5f, 0, 0});
    Frame(false);
    ExpectSameAsDrawnWhole("a moved ship");
    Frame(false);
    ExpectSameAsDrawnWhole("the moved ship kept");

    platform.sdl->window.Resize(600, 800);
    Frame(false);
    Frame(false);
    EXPECT_GT(renderer.StillCommands(), 0u);
    ExpectSameAsDrawnWhole("a resized window");

    // Nothing moves: nothing is drawn; an exposure draws the kept picture again.
    Frame(false, false);
    const auto drawn = driver.loop.FramesDrawn();
    Frame(false, false);
    EXPECT_EQ(driver.loop.FramesDrawn(), drawn);
    renderer.Invalidate();
    Frame(false, false);
    ExpectSameAsDrawnWhole("an exposure");
}

} // namespace
} // namespace bf
