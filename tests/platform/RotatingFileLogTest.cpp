/*
 * Checks a file log through what it leaves on disk: stamped and escaped lines, file modes, one old
 * copy, and the default path. The fixture gives each test a folder path that does not exist yet,
 * and removes it afterwards. Tests write through a log, then read the files back while the last
 * log is still open, so a line must be in the file once its write returns.
 */
#include "platform/RotatingFileLog.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

namespace bf {
namespace {

class RotatingFileLogTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep test processes running side by side out of each
        // other's folders.
        folder = std::filesystem::temp_directory_path() /
                 ("bf-file-log-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // A file that cannot be opened gives an empty list, so callers check for that before using
    // front() or back().
    static std::vector<std::string> Lines(const std::filesystem::path& path) {
        std::ifstream file(path);
        std::vector<std::string> lines;
        for (std::string line; std::getline(file, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    std::filesystem::path folder;
};

TEST_F(RotatingFileLogTest, LinesAreAppendedStampedAndEscapedInAPrivateFile) {
    const auto path = folder / "state" / "brinefleet.log";
    {
        // This scope closes the first log, so the second one opens an existing file and must
        // append to it.
        RotatingFileLog log({path});
        ASSERT_TRUE(log.IsOpen()) << log.Problem();
        log.Write("first");
        log.Write("chat: \x1b[31mred\nforged line");
    }
    RotatingFileLog again({path});
    again.Write("after a restart");

    const auto lines = Lines(path);
    ASSERT_EQ(lines.size(), 3u);
    const std::regex stamped(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d (.*))");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(lines[0], match, stamped)) << lines[0];
    EXPECT_EQ(match[1], "first");
    ASSERT_TRUE(std::regex_match(lines[1], match, stamped)) << lines[1];
    EXPECT_EQ(match[1], "chat: \\x1B[31mred\\nforged line");
    EXPECT_NE(lines[2].find("after a restart"), std::string::npos);

    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(path.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// At most one old copy stays, and neither file grows past the limit.
TEST_F(RotatingFileLogTest, AFullFileMovesToOneOldCopy) {
    const auto path = folder / "brinefleet.log";
    std::filesystem::create_directories(folder);
    RotatingFileLog log({path, 200});
    // With its 20-byte stamp and line break, a line takes 56 or 57 bytes, so at most three fit in
    // 200 and the 30 lines force several moves.
    for (int i = 0; i < 30; ++i) {
        log.Write("line " + std::to_string(i) + " of the log, some forty bytes");
    }
    const auto current = Lines(path);
    const auto old = Lines(path.string() + ".1");
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".2"));
    EXPECT_LE(std::filesystem::file_size(path), 200u);
    EXPECT_LE(std::filesystem::file_size(path.string() + ".1"), 200u);
    ASSERT_FALSE(current.empty());
    ASSERT_FALSE(old.empty());
    // The newest line ends the current file, and the old copy holds the lines just before it.
    EXPECT_NE(current.back().find("line 29 "), std::string::npos);
    const auto firstCurrent = current.front().substr(current.front().find("line "));
    const int first = std::stoi(firstCurrent.substr(5));
    EXPECT_NE(old.back().find("line " + std::to_string(first - 1) + " "), std::string::npos);
}

TEST_F(RotatingFileLogTest, AnUnwritableFileIsReportedAndItsLinesDropped) {
    std::filesystem::create_directories(folder);
    // A regular file where a folder is needed makes opening fail even for root, which permission
    // bits would not.
    std::ofstream(folder / "not-a-folder") << "x";
    RotatingFileLog log({folder / "not-a-folder" / "brinefleet.log"});
    EXPECT_FALSE(log.IsOpen());
    EXPECT_NE(log.Problem().find((folder / "not-a-folder" / "brinefleet.log").string()), std::string::npos);
    log.Write("dropped");
}

TEST_F(RotatingFileLogTest, TheDefaultFileIsInTheUsersStateFolder) {
    const char* savedState = std::getenv("XDG_STATE_HOME");
    // Copied because setenv may invalidate the text getenv returned; the pointer then only tells
    // unset from empty.
    const std::string saved = savedState ? savedState : "";
    setenv("XDG_STATE_HOME", "/var/tmp/state", 1);
    EXPECT_EQ(RotatingFileLog::DefaultFilePath(), "/var/tmp/state/brinefleet/brinefleet.log");
    // A relative XDG_STATE_HOME is ignored, as the XDG rules say.
    setenv("XDG_STATE_HOME", "relative", 1);
    EXPECT_EQ(RotatingFileLog::DefaultFilePath(),
              std::filesystem::path(std::getenv("HOME")) / ".local/state/brinefleet/brinefleet.log");
    if (savedState) {
        setenv("XDG_STATE_HOME", saved.c_str(), 1);
    } else {
        unsetenv("XDG_STATE_HOME");
    }
}

} // namespace
} // namespace bf
