#include "platform/Displays.h"
#include "platform/SystemUrlOpener.h"
#include "platform/headless/HeadlessEngine.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace bf {
namespace {

TEST(UrlOpener, OnlyWebAddressesReachTheSystemHandler) {
    struct Case {
        const char* url;
        bool opened;
    };
    // The scheme is matched without regard to case, and something must follow it. A leading dash
    // is refused too, since a command would read such an argument as an option.
    const Case cases[] = {
        {"https://store.example/app?id=1", true},
        {"HTTP://store.example/", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://store.example/a b", false},      // a space would split the argument
        {"https://store.example/\n--help", false}, // control characters
        {"https://", false},
        {"", false},
        {"-https://x", false},
    };
    RecordingLog log;
    RecordingUrlOpener opener(log);
    for (const auto& c : cases) {
        EXPECT_EQ(opener.Open(c.url), c.opened) << c.url;
    }
    // Accepted addresses are passed on unchanged, with the capitals of the scheme kept.
    EXPECT_EQ(opener.opened,
              (std::vector<std::string>{"https://store.example/app?id=1", "HTTP://store.example/"}));
    // One log line for each refusal: nine cases less the two that opened.
    EXPECT_EQ(log.Count("Refused to open"), 7);
}

// A slow system handler: an "xdg-open" first on PATH that writes its process id and arguments to a
// file, then takes its time before it exits.
class SlowHandler : public testing::Test {
protected:
    void SetUp() override {
        directory_ =
            std::filesystem::path(testing::TempDir()) / ("slow-handler-" + std::to_string(::getpid()));
        std::filesystem::create_directories(directory_);
        const auto script = directory_ / "xdg-open";
        // The stream is a temporary, closed at the end of this statement, so the script is
        // complete before it is run. The script writes to a .tmp file and renames it, so a reader
        // finds either no .args file or a whole one. The sleep comes after the rename, so the test
        // can read the result while the handler is still running.
        std::ofstream(script)
            << "#!/bin/sh\n"
               "printf '%s\\n' \"$$\" \"$#\" \"$1\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.args\"\n"
               "sleep 0.8\n";
        ::chmod(script.c_str(), 0755);
        // getenv returns null for an unset variable, and a string must not be built from null.
        oldPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
        ::setenv("PATH", (directory_.string() + ":" + oldPath_).c_str(), 1);
    }
    void TearDown() override {
        ::setenv("PATH", oldPath_.c_str(), 1);
        std::filesystem::remove_all(directory_);
    }

    // What the handler wrote: its process id, its argument count and first argument.
    std::vector<std::string> Written() const {
        // Until the handler has renamed its file this stream fails to open and the result is
        // empty, which the polling loop in the test takes as "not yet".
        std::ifstream file(directory_ / "xdg-open.args");
        std::vector<std::string> lines;
        for (std::string line; std::getline(file, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    std::filesystem::path directory_;
    std::string oldPath_;
};

TEST_F(SlowHandler, OpeningReturnsAtOnceAndTheHandlerIsReapedWhenItEnds) {
    RecordingLog log;
    SystemUrlOpener opener(log);
    // The characters &, $( ) and ; mean something to a shell. The address would not arrive intact
    // if it were pasted into a command line.
    const std::string url = "https://store.example/app?id=1&x=$(touch%20y);z";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(opener.Open(url));
    // The limit is half of the handler's 0.8 s sleep, so an Open that waited for it to exit could
    // not pass.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400))
        << "the frame waited for the handler";

    // One deadline covers both loops below, so a handler that never reports or never ends fails
    // the test instead of hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (Written().size() < 3 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const auto written = Written();
    // An assert rather than an expect, because the lines below index into the result.
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(written[1], "1") << "the address is the handler's one argument";
    EXPECT_EQ(written[2], url);
    // A handler that has exited but was not waited for stays in /proc as a zombie.
    const auto process = std::filesystem::path("/proc") / written[0];
    // The opener is not called again while this waits, so the handler has to be reaped without the
    // help of a later Open.
    while (std::filesystem::exists(process) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(std::filesystem::exists(process)) << "the handler was not reaped";

    EXPECT_FALSE(opener.Open("file:///etc/passwd"));
    EXPECT_TRUE(log.Contains("Refused to open"));
}

TEST(Random, ScriptedValuesComeFirstAndMustFitTheRangeAsked) {
    Random random(7);
    // Scripted ints and floats are kept apart, and each Range call takes the next value of its own
    // kind.
    random.ScriptInts({1, 9});
    random.ScriptFloats({0.25f});
    EXPECT_EQ(random.Range(0, 2), 1);
    EXPECT_EQ(random.Range(0.0f, 1.0f), 0.25f);
    // The next scripted int is 9, outside 0 to 5. It is used up even though the call throws, which
    // is why nothing is left afterwards.
    EXPECT_THROW(random.Range(0, 5), std::logic_error);
    EXPECT_EQ(random.ScriptedLeft(), 0u);
    // With the script used up, values are generated. The upper bound is exclusive for ints, so 3
    // to 6 gives 3, 4 or 5, while the check for floats allows both ends.
    for (int i = 0; i < 1000; ++i) {
        const int value = random.Range(3, 6);
        ASSERT_TRUE(value >= 3 && value < 6);
        const float real = random.Range(-1.0f, 1.0f);
        ASSERT_TRUE(real >= -1.0f && real <= 1.0f);
    }
    // An empty int range gives its lower bound instead of an error.
    EXPECT_EQ(random.Range(4, 4), 4);
}

TEST(TextMetrics, TextWrapsAtWordsAndKeepsItsLineBreaks) {
    FixedTextMetrics metrics; // 0.5 units per character at size 1
    // "quick" and "brown" are exactly 2.5 wide, so a line that just fits is kept. At width 5, "the
    // quick" takes 4.5 and a third word no longer fits.
    EXPECT_EQ(metrics.Wrap("the quick brown fox", 1, 2.5f),
              (std::vector<std::string>{"the", "quick", "brown", "fox"}));
    EXPECT_EQ(metrics.Wrap("the quick brown fox", 1, 5),
              (std::vector<std::string>{"the quick", "brown fox"}));
    EXPECT_EQ(metrics.Wrap("ab cd\nef", 1, 100), (std::vector<std::string>{"ab cd", "ef"}));
    // At 5.5 wide the word exceeds the limit of 1, but a single word is never split.
    EXPECT_EQ(metrics.Wrap("unbreakable", 1, 1), (std::vector<std::string>{"unbreakable"}));
    // Size 2 doubles the character width to 1, giving two lines of 9 characters, each 2 high.
    // Empty text has no lines and no height.
    EXPECT_FLOAT_EQ(metrics.LaidOutHeight("the quick brown fox", 2, 10), 4);
    EXPECT_FLOAT_EQ(metrics.LaidOutHeight("", 2, 10), 0);
    EXPECT_FLOAT_EQ(metrics.Width("é€", 1), 1) << "characters, not bytes";
}

TEST(RecordingAudio, APlayerIsBusyForItsClipsLengthUnlessItLoops) {
    HeadlessEngine engine;
    engine.platform.audio.SetClipLength("shot", 0.5);
    auto player = engine.platform.audio.CreatePlayer("Effects");
    player->SetClip("shot");
    player->Play();
    engine.StepSeconds(0.4);
    EXPECT_TRUE(player->IsPlaying());
    player->Pause();
    // Twice the clip's length passes while paused, none of which counts as playing time.
    engine.StepSeconds(1);
    EXPECT_FALSE(player->IsPlaying());
    player->UnPause();
    engine.StepSeconds(0.05);
    EXPECT_TRUE(player->IsPlaying()) << "a pause holds the clip where it was";
    // Playing time is now 0.4 + 0.05 + 0.1 = 0.55 s, past the 0.5 s clip.
    engine.StepSeconds(0.1);
    EXPECT_FALSE(player->IsPlaying());
    player->SetLoop(true);
    player->Play();
    engine.StepSeconds(3);
    EXPECT_TRUE(player->IsPlaying());
    const auto plays = engine.platform.audio.EventsOf("play");
    // Only the two Play calls are recorded as plays; UnPause is not.
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[0].clip, "shot");
}

TEST(ScrollView, TheNormalizedPositionMovesTallContentBetweenItsEnds) {
    HeadlessEngine engine;
    auto& view = engine.scene.CreateObject("View").AddComponent<ScrollView>();
    auto& content = view.Object().CreateChild("Content");
    // The scroll range is the content height less the view height, here 10 - 4 = 6. Position 1
    // puts the content at y = -6 and position 0 at y = 0.
    content.AddComponent<LayoutElement>().SetHeight(10);
    view.content = &content;
    view.viewportHeight = 4;
    view.SetVerticalNormalizedPosition(0);
    EXPECT_FLOAT_EQ(content.LocalPosition().y, 0);
    view.SetVerticalNormalizedPosition(1);
    EXPECT_FLOAT_EQ(content.LocalPosition().y, -6);
    // Positions beyond the ends are clamped to 0 to 1.
    view.SetVerticalNormalizedPosition(7);
    EXPECT_FLOAT_EQ(view.VerticalNormalizedPosition(), 1);
}

TEST(ScrollView, ContentThatChangesHeightIsPlacedAgainAtTheSamePositionNextFrame) {
    HeadlessEngine engine;
    auto& view = engine.scene.CreateObject("View").AddComponent<ScrollView>();
    auto& content = view.Object().CreateChild("Content");
    auto& layout = content.AddComponent<LayoutElement>();
    layout.SetHeight(2);
    view.content = &content;
    view.viewportHeight = 4;
    engine.Step();
    EXPECT_FLOAT_EQ(content.LocalPosition().y, 0) << "content lower than the view does not move";

    // No position has been set yet, so the -6 below shows that a view starts at 1, its top.
    layout.SetHeight(10);
    engine.Step();
    EXPECT_FLOAT_EQ(content.LocalPosition().y, -6) << "still showing the top after growing";
    view.SetVerticalNormalizedPosition(0.5f);
    // The content is at -3 for the old height. The next frame sees the change and keeps position
    // 0.5 of the new range: 0.5 * (6 - 4) = 1.
    layout.SetHeight(6);
    engine.Step();
    EXPECT_FLOAT_EQ(content.LocalPosition().y, -1);

    // Moves the content directly, past the view. Only a change of height places it again, so this
    // must survive the step.
    content.SetLocalPosition({0, -0.25f, 0});
    engine.Step();
    EXPECT_FLOAT_EQ(content.LocalPosition().y, -0.25f)
        << "an unchanged height leaves the content where it is";
}

} // namespace
} // namespace bf
