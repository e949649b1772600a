#include "platform/sdl/SdlRenderer.h"
#include "platform/Displays.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "sdl/SdlDriver.h"
#include "sdl/SdlTestPlatform.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

namespace bf {
namespace {

// The window's pixels after one frame of a scene drawn on black, at 540 x 960 with the default
// camera (ten units high).
class SdlRendererTest : public testing::Test {
protected:
    SDL_Color At(int x, int y) { return test::PixelAt(pixels.get(), x, y); }
    static bool IsBlack(SDL_Color c) { return c.r < 16 && c.g < 16 && c.b < 16; }

    // The rows of the window holding any pixel brighter than black, within a column range.
    std::pair<int, int> InkRows(int left, int right) {
        int first = -1;
        int last = -1;
        for (int y = 0; y < pixels->h; ++y) {
            for (int x = left; x < right; ++x) {
                if (!IsBlack(At(x, y))) {
                    first = first < 0 ? y : first;
                    last = y;
                    break;
                }
            }
        }
        return {first, last};
    }

    void Draw() {
        driver.Step();
        pixels.reset(platform.sdl->window.ReadPixels());
        ASSERT_NE(pixels, nullptr);
    }

    GameObject& Image(const std::string& name, Vector3 position, Vector2 size, Colour colour,
                      ImageDisplay::Shape shape = ImageDisplay::Shape::Rectangle, std::string image = {}) {
        auto& object = scene.CreateObject(name);
        object.SetLocalPosition(position);
        object.AddComponent<ImageDisplay>(size, colour, std::move(image)).shape = shape;
        return object;
    }

    // Pixels per scene unit at this window and camera.
    static constexpr float Unit = 96;

    test::SdlTestPlatform platform;
    Scene scene{platform.Services()};
    test::SdlDriver driver{*platform.sdl, scene};
    test::SurfacePtr pixels;
};

TEST_F(SdlRendererTest, ShapesAreDrawnInTheirColoursPlacesAndOrder) {
    // A red square (2 units, centred left of the middle) under a green one that overlaps its right
    // half; a blue ellipse on the right; a white bar turned by 45 degrees at the bottom.
    Image("Red", {-1, 2, 0}, {2, 2}, {1, 0, 0, 1}).SetDrawOrder(1);
    Image("Green", {0, 2, 0}, {1, 1}, {0, 1, 0, 1}).SetDrawOrder(2);
    Image("Blue", {1.5f, -1, 0}, {2, 2}, {0, 0, 1, 1}, ImageDisplay::Shape::Ellipse);
    Image("Turned", {-1, -3, 0}, {3, 0.2f}, {1, 1, 1, 1}).SetLocalRotation({0, 0, 45});
    Draw();

    const auto red = At(270 - 96 - 48, 480 - 192);
    EXPECT_EQ(red.r, 255);
    EXPECT_EQ(red.g, 0);
    const auto green = At(270, 480 - 192);
    EXPECT_EQ(green.g, 255) << "the higher draw order covers the lower";
    EXPECT_EQ(green.r, 0);

    const int blueX = 270 + 144;
    const int blueY = 480 + 96;
    EXPECT_EQ(At(blueX, blueY).b, 255) << "the ellipse's middle";
    EXPECT_TRUE(IsBlack(At(blueX - 90, blueY - 90))) << "an ellipse leaves its box's corners empty";

    // The turned bar crosses its centre and runs along the diagonal, not along the row.
    const int barX = 270 - 96;
    const int barY = 480 + 288;
    EXPECT_FALSE(IsBlack(At(barX, barY)));
    EXPECT_FALSE(IsBlack(At(barX + 60, barY - 60)));
    EXPECT_TRUE(IsBlack(At(barX + 100, barY)));
}

TEST_F(SdlRendererTest, WrappedTextIsDrawnAsHighAsItsMetricsLayItOut) {
    auto& object = scene.CreateObject("Text");
    object.SetLocalPosition({0, 0, 0});
    auto& text = object.AddComponent<TextDisplay>("the quick brown fox jumps over the lazy dog", 0.4f, 3.0f);
    text.colour = {1, 1, 1, 1};
    Draw();

    const float laidOut = text.LaidOutHeight();
    const float line = platform.sdl->textMetrics.LineHeight(0.4f);
    ASSERT_GE(laidOut, 3 * line) << "the text wraps into at least three lines";
    const auto [top, bottom] = InkRows(0, pixels->w);
    ASSERT_GE(top, 0) << "nothing was drawn";
    // Ink spans the lines less the space above the first capitals and below the last descenders.
    const float inkHeight = static_cast<float>(bottom - top + 1) / Unit;
    EXPECT_LE(inkHeight, laidOut);
    EXPECT_GE(inkHeight, laidOut - line * 0.6f);
    // The block is centred on its object.
    EXPECT_NEAR((top + bottom) / 2.0f, 480, line * Unit * 0.5f);

    // Every line stays inside the wrap width.
    for (int y = top; y <= bottom; ++y) {
        EXPECT_TRUE(IsBlack(At(270 - static_cast<int>(1.6f * Unit), y)));
        EXPECT_TRUE(IsBlack(At(270 + static_cast<int>(1.6f * Unit), y)));
    }

    // A changed text is drawn anew; the same text is rendered once and then reused.
    const auto rendered = platform.sdl->renderer.Texts().Renderings();
    text.SetText("changed");
    Draw();
    EXPECT_EQ(platform.sdl->renderer.Texts().Renderings(), rendered + 1);
    text.colour = {1, 1, 0, 1};
    Draw();
    EXPECT_EQ(platform.sdl->renderer.Texts().Renderings(), rendered + 1)
        << "a new colour needs no new rendering";
}

TEST_F(SdlRendererTest, AMissingImageIsAPlaceholderAndOneLogLineAndAnSvgIsRasterised) {
    Image("Missing", {-1, 0, 0}, {1, 1}, {1, 1, 1, 1}, ImageDisplay::Shape::Rectangle, "no_such_image");
    Image("Icon", {1, 0, 0}, {1, 1}, {1, 1, 1, 1}, ImageDisplay::Shape::Rectangle, "avatar_1");
    Draw();
    driver.Step(2);
    const auto placeholder = At(270 - 96, 480);
    EXPECT_GT(placeholder.r, 150);
    EXPECT_GT(placeholder.b, 150);
    EXPECT_LT(placeholder.g, 50);
    EXPECT_EQ(platform.log.Count("no_such_image"), 1);

    // The portrait, a vector image, is drawn in its box and nowhere else.
    int drawn = 0;
    for (int y = 480 - 48; y < 480 + 48; ++y) {
        for (int x = 270 + 96 - 48; x < 270 + 96 + 48; ++x) {
            drawn += IsBlack(At(x, y)) ? 0 : 1;
        }
    }
    EXPECT_GT(drawn, 96 * 96 / 10);
    EXPECT_TRUE(IsBlack(At(270 + 96, 480 - 60)));
    EXPECT_TRUE(IsBlack(At(270 + 96, 480 + 60)));
    EXPECT_FALSE(platform.log.Contains("avatar_1"));
}

// An image whose top half is red and bottom half blue, turned by each quarter turn (drawn from a
// texture turned in its pixels) and by a quarter turn and a little more (drawn as turned triangles):
// the red half must lie on the same side either way.
TEST_F(SdlRendererTest, AnImageTurnedByQuarterTurnsLiesAsATurnedImageDoes) {
    const auto file =
        std::filesystem::temp_directory_path() / ("bf-turn-" + std::to_string(getpid()) + ".bmp");
    {
        test::SurfacePtr probe(SDL_CreateRGBSurfaceWithFormat(0, 40, 20, 32, SDL_PIXELFORMAT_ARGB8888));
        SDL_FillRect(probe.get(), nullptr, SDL_MapRGB(probe->format, 0, 0, 255));
        const SDL_Rect top{0, 0, 40, 10};
        SDL_FillRect(probe.get(), &top, SDL_MapRGB(probe->format, 255, 0, 0));
        ASSERT_EQ(SDL_SaveBMP(probe.get(), file.c_str()), 0);
    }
    SdlRenderer renderer(platform.sdl->window.Renderer(), platform.sdl->fonts, platform.sdl->textMetrics,
                         platform.log, [&](const std::string&) { return file.string(); });
    auto& image = Image("Probe", {0, 0, 0}, {2, 1}, {1, 1, 1, 1}, ImageDisplay::Shape::Rectangle, "probe");
    struct Case {
        float degrees;
        int redX;
        int redY;
    };
    // Scene turns are anticlockwise; the red half's centre is half a unit off the middle.
    const Case cases[] = {{0, 0, -1}, {90, -1, 0}, {180, 0, 1}, {270, 1, 0}};
    for (const auto& c : cases) {
        for (const float extra : {0.0f, 0.5f}) {
            SCOPED_TRACE(testing::Message() << c.degrees + extra << " degrees");
            image.SetLocalRotation({0, 0, c.degrees + extra});
            renderer.Invalidate();
            renderer.Draw(scene.CurrentDrawList(), scene.MainCamera());
            pixels.reset(platform.sdl->window.ReadPixels());
            ASSERT_NE(pixels, nullptr);
            const auto red = At(270 + c.redX * 24, 480 + c.redY * 24);
            const auto blue = At(270 - c.redX * 24, 480 - c.redY * 24);
            EXPECT_GT(red.r, 200);
            EXPECT_LT(red.b, 50);
            EXPECT_GT(blue.b, 200);
            EXPECT_LT(blue.r, 50);
        }
    }
    std::filesystem::remove(file);
}

TEST_F(SdlRendererTest, AScrollViewCutsItsRowsToItsViewport) {
    // A view 4 units wide and 2 high whose lower edge is at y = -2, over a column of three rows 2
    // units high (red at the bottom, green, blue at the top), scrolled so that the red row's upper
    // half and the green row's lower half show.
    auto& viewObject = scene.CreateObject("View");
    viewObject.SetLocalPosition({0, -2, 0});
    auto& view = viewObject.AddComponent<ScrollView>();
    view.viewportHeight = 2;
    view.viewportWidth = 4;
    auto& content = viewObject.CreateChild("Content");
    content.AddComponent<LayoutElement>().SetHeight(6);
    view.content = &content;
    const Colour colours[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    for (int row = 0; row < 3; ++row) {
        auto& object = content.CreateChild("Row" + std::to_string(row));
        object.SetLocalPosition({0, 1.0f + 2.0f * static_cast<float>(row), 0});
        object.AddComponent<ImageDisplay>(Vector2{6, 2}, colours[row]);
    }
    // The same view without a width cuts only above and below.
    auto& wideObject = scene.CreateObject("WideView");
    wideObject.SetLocalPosition({0, 2, 0});
    auto& wide = wideObject.AddComponent<ScrollView>();
    wide.viewportHeight = 1;
    auto& wideRow = wideObject.CreateChild("Row");
    wideRow.SetLocalPosition({0, 0.5f, 0});
    wideRow.AddComponent<ImageDisplay>(Vector2{20, 3}, Colour{1, 1, 1, 1});
    driver.Step();
    view.SetVerticalNormalizedPosition(0.25f);
    Draw();

    // Window rows: the viewport spans y = -2 .. 0, that is pixels 480 .. 672.
    const int viewTop = 480;
    const int viewBottom = 480 + 192;
    EXPECT_EQ(At(270, viewBottom - 20).r, 255) << "the red row's upper half, inside";
    EXPECT_EQ(At(270, viewTop + 20).g, 255) << "the green row's lower half, inside";
    EXPECT_TRUE(IsBlack(At(270, viewTop - 20))) << "the green row's upper half is cut";
    EXPECT_TRUE(IsBlack(At(270, viewTop - 150))) << "the blue row, scrolled out, is not drawn";
    EXPECT_TRUE(IsBlack(At(270, viewBottom + 20))) << "the red row's lower half is cut";
    EXPECT_TRUE(IsBlack(At(270 + 2 * 96 + 20, viewBottom - 20))) << "cut at the viewport's side too";

    // y = 2 .. 3 is window rows 192 .. 288; the row is three units high but drawn one.
    EXPECT_FALSE(IsBlack(At(5, 240))) << "a view without a width reaches the window's sides";
    EXPECT_FALSE(IsBlack(At(535, 240)));
    EXPECT_TRUE(IsBlack(At(270, 192 - 20)));
    EXPECT_TRUE(IsBlack(At(270, 288 + 20)));
}

} // namespace
} // namespace bf
