/*
 * Switches between sections of one scene and checks which is shown, what the header displays and
 * what the history holds. A navigation shows one section, hides the one left and sets the header;
 * with history it also adds an entry that Back later restores, header state and title included.
 * The header's back button reaches the same path through a message. The instance and the history
 * are static, so they have to be emptied when their scene goes, which the last test checks.
 */
#include "UiTestScene.h"

#include "platform/Displays.h"
#include "platform/Scene.h"
#include "ui/NavigationHeader.h"

#include <memory>

namespace bf::test {
namespace {

// The client's screens as sections of one scene, with the header bar and its back button.
class NavigationTest : public UiTestScene {
protected:
    // The back button sends its message to the header object, not to the navigation object. The
    // header is hidden before the first step and Start is the one section shown, which is the
    // state a test begins with.
    NavigationTest() {
        auto& navigationObject = engine.scene.CreateObject("Navigation");
        navigation = &navigationObject.AddComponent<NavigationMain>();
        auto& headerObject = engine.scene.CreateObject("Header");
        header = &headerObject.AddComponent<NavigationHeader>();
        auto& title = headerObject.CreateChild("Title");
        header->TextField = &title.AddComponent<TextDisplay>("");
        auto& back = headerObject.CreateChild("Back");
        back.SetLocalPosition({-2, 4});
        back.AddComponent<BoxShape2D>(Vector2{1, 1});
        auto& backButton = back.AddComponent<GenericButton>();
        backButton.target = &headerObject;
        backButton.broadcastMessage = "OnBackClicked";
        header->BackButton = &back;
        navigation->Header = header;
        headerObject.SetActive(false);

        start = &Section("Start", true);
        login = &Section("Login", false);
        lobby = &Section("Lobby", false);
        settings = &Section("Settings", false);
        engine.Step();
    }

    GameObject& Section(const std::string& name, bool shown) {
        auto& section = engine.scene.CreateObject(name);
        section.SetActive(shown);
        return section;
    }

    // Which sections are shown, the header's state and its title.
    void ExpectScreen(const GameObject& shown, bool headerShown, const std::string& title) {
        for (const auto* section : {start, login, lobby, settings}) {
            EXPECT_EQ(section->ActiveSelf(), section == &shown) << section->Name();
        }
        EXPECT_EQ(header->Object().ActiveSelf(), headerShown);
        EXPECT_EQ(header->TextField->Text(), title);
    }

    NavigationMain* navigation = nullptr;
    NavigationHeader* header = nullptr;
    GameObject* start = nullptr;
    GameObject* login = nullptr;
    GameObject* lobby = nullptr;
    GameObject* settings = nullptr;
};

TEST_F(NavigationTest, TheFirstNavigationRecordsTheSectionLeftAndBackReturnsToItWithoutHeader) {
    EXPECT_EQ(NavigationMain::Instance, navigation);
    // The arguments are the section to show, the one to leave, whether the header is shown, and
    // its title. The history is empty here, so Start is recorded first, without a header, and
    // Login after it: two entries.
    NavigationMain::NavigateTo(*login, *start, true, "Sign in");
    ExpectScreen(*login, true, "Sign in");
    ASSERT_EQ(NavigationMain::History.size(), 2u);
    EXPECT_EQ(NavigationMain::History[0].SectionObject, start);
    EXPECT_FALSE(NavigationMain::History[0].HasHeader);

    // The player presses the header's back button.
    TouchDown(1, *header->BackButton);
    engine.Step();
    // The count is logged before the entry is removed, so it reads 2 although one entry remains
    // afterwards.
    EXPECT_TRUE(engine.platform.log.Contains("History.count2"));
    ExpectScreen(*start, false, "");
    EXPECT_EQ(NavigationMain::History.size(), 1u);
}

TEST_F(NavigationTest, BackWithFewerThanTwoEntriesOnlyLogsTheCount) {
    NavigationMain::Back();
    EXPECT_EQ(engine.platform.log.Lines().back(), "History.count0");
    // A single entry is the current section with nothing before it to return to, so Back keeps the
    // entry and leaves the screen alone.
    NavigationMain::History.emplace_back(start, false, "");
    NavigationMain::Back();
    EXPECT_EQ(engine.platform.log.Lines().back(), "History.count1");
    EXPECT_EQ(NavigationMain::History.size(), 1u);
    ExpectScreen(*start, false, "");
}

TEST_F(NavigationTest, ASectionVisitedAgainIsPushedAgainAndBackWalksTheWholeWay) {
    NavigationMain::NavigateTo(*lobby, *start, true, "Lobby");
    NavigationMain::NavigateTo(*settings, *lobby, true, "Settings");
    NavigationMain::NavigateTo(*lobby, *settings, false, "");
    // The section left is added just for the first navigation, when the history is empty: Start,
    // Lobby, Settings, Lobby make 4 entries from three calls.
    EXPECT_EQ(NavigationMain::History.size(), 4u);

    NavigationMain::Back();
    // Each Back restores the header stored with the entry it returns to, so the title comes back
    // although the last navigation had hidden the header and emptied it.
    ExpectScreen(*settings, true, "Settings");
    NavigationMain::Back();
    ExpectScreen(*lobby, true, "Lobby");
    NavigationMain::Back();
    ExpectScreen(*start, false, "");
}

TEST_F(NavigationTest, SwitchingWithoutHistoryAndToTheSectionAlreadyShown) {
    // The title is set even though the header stays hidden.
    NavigationMain::NavigateToEx(*lobby, *start, false, "Hidden title");
    EXPECT_TRUE(NavigationMain::History.empty());
    ExpectScreen(*lobby, false, "Hidden title");

    // Here the section to show is also the one to leave. It has to end up shown, so hiding the old
    // section after showing the new one would break this.
    NavigationMain::NavigateTo(*lobby, *lobby, true, "Lobby");
    ExpectScreen(*lobby, true, "Lobby");
}

TEST(NavigationLifetime, AGoneSceneLeavesNoInstanceNorHistoryPointingIntoIt) {
    // No fixture is used because the test itself must decide when the engine is destroyed. The
    // static state is cleared first, so nothing from an earlier test counts.
    NavigationMain::ResetForTests();
    auto engine = std::make_unique<HeadlessEngine>();
    engine->scene.CreateObject("Navigation").AddComponent<NavigationMain>();
    auto& first = engine->scene.CreateObject("First");
    auto& second = engine->scene.CreateObject("Second");
    engine->Step();
    // This navigation object has no header set, and it leaves two entries pointing at sections
    // that the engine's destruction takes away.
    NavigationMain::NavigateTo(second, first, false, "");
    ASSERT_NE(NavigationMain::Instance, nullptr);

    engine.reset();
    EXPECT_EQ(NavigationMain::Instance, nullptr);
    EXPECT_TRUE(NavigationMain::History.empty());
    NavigationMain::Back(); // nothing left to touch
}

} // namespace
} // namespace bf::test
