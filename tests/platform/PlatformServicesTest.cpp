#include "platform/Displays.h"
#include "platform/headless/HeadlessEngine.h"

#include <gtest/gtest.h>

namespace bf {
namespace {

TEST(UrlOpener, OnlyWebAddressesReachTheSystemHandler) {
    struct Case {
        const char* url;
        bool opened;
    };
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
    EXPECT_EQ(opener.opened,
              (std::vector<std::string>{"https://store.example/app?id=1", "HTTP://store.example/"}));
    EXPECT_EQ(log.Count("Refused to open"), 7);
}

TEST(Random, ScriptedValuesComeFirstAndMustFitTheRangeAsked) {
    Random random(7);
    random.ScriptInts({1, 9});
    random.ScriptFloats({0.25f});
    EXPECT_EQ(random.Range(0, 2), 1);
    EXPECT_EQ(random.Range(0.0f, 1.0f), 0.25f);
    EXPECT_THROW(random.Range(0, 5), std::logic_error);
    EXPECT_EQ(random.ScriptedLeft(), 0u);
    for (int i = 0; i < 1000; ++i) {
        const int value = random.Range(3, 6);
        ASSERT_TRUE(value >= 3 && value < 6);
        const float real = random.Range(-1.0f, 1.0f);
        ASSERT_TRUE(real >= -1.0f && real <= 1.0f);
    }
    EXPECT_EQ(random.Range(4, 4), 4);
}

TEST(TextMetrics, TextWrapsAtWordsAndKeepsItsLineBreaks) {
    FixedTextMetrics metrics; // 0.5 units per character at size 1
    EXPECT_EQ(metrics.Wrap("the quick brown fox", 1, 2.5f),
              (std::vector<std::string>{"the", "quick", "brown", "fox"}));
    EXPECT_EQ(metrics.Wrap("the quick brown fox", 1, 5),
              (std::vector<std::string>{"the quick", "brown fox"}));
    EXPECT_EQ(metrics.Wrap("ab cd\nef", 1, 100), (std::vector<std::string>{"ab cd", "ef"}));
    EXPECT_EQ(metrics.Wrap("unbreakable", 1, 1), (std::vector<std::string>{"unbreakable"}));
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
    engine.StepSeconds(1);
    EXPECT_FALSE(player->IsPlaying());
    player->UnPause();
    engine.StepSeconds(0.05);
    EXPECT_TRUE(player->IsPlaying()) << "a pause holds the clip where it was";
    engine.StepSeconds(0.1);
    EXPECT_FALSE(player->IsPlaying());
    player->SetLoop(true);
    player->Play();
    engine.StepSeconds(3);
    EXPECT_TRUE(player->IsPlaying());
    const auto plays = engine.platform.audio.EventsOf("play");
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[0].clip, "shot");
}

TEST(ScrollView, TheNormalizedPositionMovesTallContentBetweenItsEnds) {
    HeadlessEngine engine;
    auto& view = engine.scene.CreateObject("View").AddComponent<ScrollView>();
    auto& content = view.Object().CreateChild("Content");
    content.AddComponent<LayoutElement>().SetHeight(10);
    view.content = &content;
    view.viewportHeight = 4;
    view.SetVerticalNormalizedPosition(0);
    EXPECT_FLOAT_EQ(content.LocalPosition().y, 0);
    view.SetVerticalNormalizedPosition(1);
    EXPECT_FLOAT_EQ(content.LocalPosition().y, -6);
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

    layout.SetHeight(10);
    engine.Step();
    EXPECT_FLOAT_EQ(content.LocalPosition().y, -6) << "still showing the top after growing";
    view.SetVerticalNormalizedPosition(0.5f);
    layout.SetHeight(6);
    engine.Step();
    EXPECT_FLOAT_EQ(content.LocalPosition().y, -1);

    content.SetLocalPosition({0, -0.25f, 0});
    engine.Step();
    EXPECT_FLOAT_EQ(content.LocalPosition().y, -0.25f)
        << "an unchanged height leaves the content where it is";
}

} // namespace
} // namespace bf
