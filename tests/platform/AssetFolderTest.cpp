#include "platform/AssetFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace bf {
namespace {

// An install prefix (bin/, games/, share/brinefleet), a build folder with its program and a checkout's
// assets folder, each made only where a case needs it.
class AssetFolderTest : public testing::Test {
protected:
    void SetUp() override {
        base = std::filesystem::temp_directory_path() /
               ("bf-asset-folder-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(base);
    }
    void TearDown() override { std::filesystem::remove_all(base); }

    static std::filesystem::path MakeAssets(const std::filesystem::path& folder) {
        std::filesystem::create_directories(folder / "images");
        std::filesystem::create_directories(folder / "fonts");
        return folder;
    }

    AssetFolder::Places Places(std::filesystem::path executable, std::filesystem::path given = {}) {
        return {std::move(given), std::move(executable), base / "build", base / "checkout" / "assets"};
    }

    std::filesystem::path base;
};

TEST_F(AssetFolderTest, AnInstalledProgramFindsShareBesideItsFolder) {
    const auto share = MakeAssets(base / "prefix" / "share" / "brinefleet");
    MakeAssets(base / "checkout" / "assets");
    for (const char* folder : {"bin", "games"}) {
        const auto found = AssetFolder::Locate(Places(base / "prefix" / folder / "brinefleet"));
        ASSERT_TRUE(found.folder) << folder << ": " << found.problem;
        EXPECT_EQ(*found.folder, share) << folder;
    }
}

TEST_F(AssetFolderTest, OnlyAProgramInItsBuildFolderFallsBackToTheCheckout) {
    const auto checkout = MakeAssets(base / "checkout" / "assets");
    const auto inBuild = AssetFolder::Locate(Places(base / "build" / "brinefleet"));
    ASSERT_TRUE(inBuild.folder) << inBuild.problem;
    EXPECT_EQ(*inBuild.folder, checkout);

    // A copy elsewhere, without its share folder, says where it looked and what to do.
    const auto copied = AssetFolder::Locate(Places(base / "elsewhere" / "bin" / "brinefleet"));
    EXPECT_FALSE(copied.folder);
    EXPECT_NE(copied.problem.find((base / "elsewhere" / "share" / "brinefleet").string()), std::string::npos)
        << copied.problem;
    EXPECT_NE(copied.problem.find("--assets"), std::string::npos);
    EXPECT_EQ(copied.problem.find('\n'), std::string::npos);
}

TEST_F(AssetFolderTest, AGivenFolderIsTheOnlyOneTried) {
    MakeAssets(base / "prefix" / "share" / "brinefleet");
    const auto mine = MakeAssets(base / "mine");
    const auto given = AssetFolder::Locate(Places(base / "prefix" / "bin" / "brinefleet", mine));
    ASSERT_TRUE(given.folder);
    EXPECT_EQ(*given.folder, mine);

    // A folder without images and fonts is refused even though the installed one would do.
    std::filesystem::create_directories(base / "empty");
    const auto empty = AssetFolder::Locate(Places(base / "prefix" / "bin" / "brinefleet", base / "empty"));
    EXPECT_FALSE(empty.folder);
    EXPECT_NE(empty.problem.find((base / "empty").string()), std::string::npos);
}

} // namespace
} // namespace bf
