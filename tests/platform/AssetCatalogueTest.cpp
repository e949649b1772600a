/*
 * Checks how asset names are turned into file paths, and what is drawn and logged when an image
 * has no file. The fixture builds a small folder tree on disk before each test and removes it
 * afterwards. One test asks the catalogue directly with a table of names; the other hands the
 * catalogue to a headless renderer and looks at the result after a few frames.
 */
#include "platform/AssetCatalogue.h"
#include "platform/Displays.h"
#include "platform/headless/HeadlessEngine.h"

#include <gtest/gtest.h>

#include <fstream>

namespace bf {
namespace {

// An assets folder with a vector image, a bitmap in a sub-folder and a sound, beside a file outside it.
class Assets : public testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the path, so the tests of this fixture do not share a folder.
        base = std::filesystem::temp_directory_path() /
               ("bf-assets-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        root = base / "assets";
        std::filesystem::create_directories(root / "images" / "ranks");
        // A directory with an image's extension: a lookup that only asked whether the path exists
        // would accept it.
        std::filesystem::create_directories(root / "images" / "folder.svg");
        std::filesystem::create_directories(root / "sounds");
        Touch(root / "images" / "hull.svg");
        Touch(root / "images" / "hull.png");
        Touch(root / "images" / "ranks" / "rank_1.png");
        Touch(root / "sounds" / "splash.wav");
        std::filesystem::create_directories(root / "music");
        Touch(root / "music" / "level.ogg");
        Touch(base / "secret.svg");
    }
    // Removes base, not root, because secret.svg lies beside the assets folder.
    void TearDown() override { std::filesystem::remove_all(base); }

    // The parent folder must exist already, since a stream creates none. The temporary stream
    // closes at the end of the statement, so the file is written by then.
    static void Touch(const std::filesystem::path& path) { std::ofstream(path) << "x"; }

    std::filesystem::path base;
    std::filesystem::path root;
    RecordingLog log;
};

TEST_F(Assets, NamesResolveToFilesUnderTheirKindsFolderAndNothingElseDoes) {
    AssetCatalogue catalogue(root, log);
    struct Case {
        AssetCatalogue::Kind kind;
        const char* name;
        std::filesystem::path expected; // empty: no file
    };
    using K = AssetCatalogue::Kind;
    // The climbing names are aimed at a real file: from images, ranks/../../../secret leads to
    // base, where secret.svg exists. Its empty result therefore comes from refusing the path, not
    // from a missing file.
    const Case cases[] = {
        {K::Image, "hull", root / "images" / "hull.svg"}, // the vector image comes first
        {K::Image, "ranks/rank_1", root / "images" / "ranks" / "rank_1.png"},
        {K::Sound, "splash", root / "sounds" / "splash.wav"},
        {K::Sound, "sounds/splash.wav",
         root / "sounds" / "splash.wav"}, // a path as the sound manager names it
        {K::Sound, "music/level.ogg", root / "music" / "level.ogg"},
        {K::Sound, "music/../../secret.svg", {}},
        {K::Image,
         "music/level.ogg",
         {}},                     // not an image's extension: looked for as images/music/level.ogg.svg
        {K::Sound, "hull", {}},   // an image is not a sound
        {K::Image, "folder", {}}, // a folder is not a file
        {K::Image, "missing", {}},
        {K::Image, "../secret", {}}, // never above the assets folder
        {K::Image, "ranks/../../../secret", {}},
        {K::Image, "/etc/passwd", {}},
        {K::Image, "ranks//rank_1", {}},
        {K::Image, "a b", {}},
        {K::Image, "", {}},
    };
    for (const auto& c : cases) {
        const std::string found = catalogue.Resolve(c.kind, c.name);
        // Compared as text, so the result has to be spelled as root joined with the folders; an
        // empty path gives "", the answer for no file.
        EXPECT_EQ(found, c.expected.string()) << c.name;
    }
}

TEST_F(Assets, AMissingAssetIsLoggedOnceAndDrawnAsAPlaceholder) {
    HeadlessEngine engine;
    // Logs to the engine's log instead of the fixture's, as the counts below are taken there.
    AssetCatalogue catalogue(root, engine.platform.log);
    engine.renderer.SetCatalogue(&catalogue);
    engine.scene.CreateObject("Ship").AddComponent<ImageDisplay>(Vector2{1, 1}, Colour{}, "hull");
    engine.scene.CreateObject("Flag").AddComponent<ImageDisplay>(Vector2{1, 1}, Colour{}, "flag");
    engine.scene.CreateObject("Plain").AddComponent<ImageDisplay>(Vector2{1, 1}, Colour{});
    // Several frames, so that a message repeated on each draw would show up as a count above 1.
    engine.StepFrames(3);
    EXPECT_EQ(engine.renderer.DrawnNames(), (std::vector<std::string>{"Ship", "Flag", "Plain"}))
        << "the missing image is still drawn, as its placeholder";
    EXPECT_EQ(engine.renderer.PlaceholderImages(), (std::vector<std::string>{"flag"}));
    EXPECT_EQ(engine.platform.log.Count("Assets: no image file for \"flag\""), 1);
    // The flag message is the only one: neither Ship, which has a file, nor Plain, which names no
    // image, adds another.
    EXPECT_EQ(engine.platform.log.Count("Assets:"), 1);
}

} // namespace
} // namespace bf
