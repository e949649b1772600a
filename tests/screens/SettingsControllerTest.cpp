/*
 * Checks the settings screen: its sound and vibration checkboxes, its links to other screens and
 * its ways back. A tap on the sound box passes through three places that the tests compare: the
 * box itself, the sound manager with its music object, and the stored "Sound" setting. The
 * starting state goes the other way, from the setting to the box, and must neither write the
 * setting nor touch the sound manager. The link test walks the navigation history from settings to
 * each target and back.
 */
#include "screens/SettingsController.h"
#include "app/SettingsScreensBuilder.h"
#include "platform/DeviceInfo.h"
#include "support/AccountScreensScene.h"
#include "ui/BasicCheckbox.h"

#include <optional>

namespace bf::test {
namespace {

// The account scene with the settings screens built into it, plus two bare sections that stand in
// as link targets. Members are initialised in the order declared, so both sections must stay above
// screens, whose builder takes their addresses, and settings must stay below it.
class SettingsControllerTest : public AccountScreensScene {
protected:
    GameObject& login = SceneKit::Section(game.Screens, "LoginSection", false);
    GameObject& avatars = SceneKit::Section(game.Screens, "AvatarSelectSection", false);
    SettingsScreensBuilder::Objects screens =
        SettingsScreensBuilder::Build(game.Screens, {&login, &avatars, services});
    SettingsScreensBuilder::SettingsScreen& settings = screens.Settings;

    // The current value of the setting, whether or not it has been saved; SavedSound reads what a
    // save has stored. Comparing the two shows a change that was set but not saved.
    std::optional<std::string> RememberedSound() const { return engine.platform.settings.GetString("Sound"); }
    // Gives nullopt when the key was not saved. A value saved as another type than string makes
    // std::get throw, which fails the test.
    std::optional<std::string> SavedSound() const {
        const auto& saved = engine.platform.settings.Saved();
        const auto found = saved.find("Sound");
        if (found == saved.end()) {
            return std::nullopt;
        }
        return std::get<std::string>(found->second);
    }
    // Looks at both pictures, so a box showing the two at once, or neither, does not count as
    // checked.
    static bool ShowsChecked(const BasicCheckbox& box) {
        return box.objectChecked->ActiveSelf() && !box.objectUnchecked->ActiveSelf();
    }
};

TEST_F(SettingsControllerTest, TheSoundCheckboxSwitchesSoundAndMusicAndRemembersEachChangeAtOnce) {
    Open(settings.Section, "Settings");
    EXPECT_FALSE(settings.DarkScreen.ActiveSelf()) << "nothing makes the screen modal";
    ASSERT_TRUE(settings.SoundsCheckbox.IsChecked) << "no remembered value means sound on";

    Tap(settings.SoundsCheckbox);
    EXPECT_FALSE(settings.SoundsCheckbox.IsChecked);
    EXPECT_FALSE(soundManager->IsSoundOn);
    EXPECT_FALSE(music->ActiveSelf()) << "the music players are switched off";
    EXPECT_EQ(RememberedSound(), "off");
    EXPECT_EQ(SavedSound(), "off") << "saved at once";

    Tap(settings.SoundsCheckbox);
    EXPECT_TRUE(settings.SoundsCheckbox.IsChecked);
    EXPECT_TRUE(soundManager->IsSoundOn);
    EXPECT_TRUE(music->ActiveSelf());
    EXPECT_EQ(SavedSound(), "on");
    // Two taps, two saves: a toggle saves once and nothing else on the screen saves.
    EXPECT_EQ(engine.platform.settings.SaveCount(), 2);
    EXPECT_EQ(server.RequestCount(), 0);
}

TEST_F(SettingsControllerTest, TheSoundCheckboxStartsFromTheRememberedValueWithoutWritingIt) {
    struct Case {
        std::optional<std::string> remembered;
        bool checked;
    };
    // Only the exact lower-case "off" unticks the box. A missing value and other spellings such as
    // "Off" count as on.
    const Case cases[] = {{std::nullopt, true}, {"on", true}, {"Off", true}, {"OFF", true}, {"off", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.remembered.value_or("(none)"));
        if (c.remembered) {
            engine.platform.settings.SetString("Sound", *c.remembered);
        } else {
            // Removes what an earlier case stored, so that the "(none)" case holds wherever it
            // stands in the table.
            engine.platform.settings.DeleteKey("Sound");
        }
        // Taken after the case has prepared its setting, so the later comparison counts only saves
        // made by the screen.
        const int saves = engine.platform.settings.SaveCount();
        // Each case is a screen created afresh: the value is read when the screen first shows.
        auto fresh = SettingsScreensBuilder::Build(game.Screens, {nullptr, nullptr, services});
        Open(fresh.Settings.Section, "Settings");
        EXPECT_EQ(fresh.Settings.SoundsCheckbox.IsChecked, c.checked);
        EXPECT_EQ(ShowsChecked(fresh.Settings.SoundsCheckbox), c.checked);
        // For the case without a value this also shows that the default "on" is not written back.
        EXPECT_EQ(RememberedSound(), c.remembered) << "creation raises no toggle";
        EXPECT_EQ(engine.platform.settings.SaveCount(), saves);
        // Holds for "off" too: the box is then unticked while the manager still has sound on, as
        // only a toggle passes the value on.
        EXPECT_TRUE(soundManager->IsSoundOn) << "the screen's start changes no sound";
        // Leaves this case's screen before the next one is built and opened.
        NavigationMain::Back();
        engine.Step();
    }
}

TEST_F(SettingsControllerTest, FromOffTheFirstToggleTurnsSoundOnAndWritesOn) {
    engine.platform.settings.SetString("Sound", "off");
    // Opening the screen does not apply the stored value, so the manager and the music have to be
    // switched off by hand to agree with the setting.
    soundManager->IsSoundOn = false;
    soundManager->DisableAllMusic();
    Open(settings.Section, "Settings");
    ASSERT_FALSE(settings.SoundsCheckbox.IsChecked);
    Tap(settings.SoundsCheckbox);
    EXPECT_TRUE(settings.SoundsCheckbox.IsChecked);
    EXPECT_TRUE(ShowsChecked(settings.SoundsCheckbox));
    EXPECT_TRUE(soundManager->IsSoundOn);
    EXPECT_TRUE(music->ActiveSelf());
    EXPECT_EQ(SavedSound(), "on");
}

TEST_F(SettingsControllerTest, TheVibrationsCheckboxChangesOnlyItsOwnDisplay) {
    // Offered only on a device that vibrates.
    engine.platform.device.supportsVibration = true;
    engine.platform.settings.SetString("Sound", "on");
    Open(settings.Section, "Settings");
    // The whole saved map is compared at the end, so a new key for vibrations would fail the test
    // as surely as a changed sound value.
    const auto before = engine.platform.settings.Saved();
    // The box starts ticked, so three taps give unticked, ticked, unticked.
    for (const bool expected : {false, true, false}) {
        Tap(settings.VibrationsCheckbox);
        EXPECT_EQ(settings.VibrationsCheckbox.IsChecked, expected);
        EXPECT_EQ(ShowsChecked(settings.VibrationsCheckbox), expected);
    }
    EXPECT_TRUE(settings.SoundsCheckbox.IsChecked);
    EXPECT_TRUE(ShowsChecked(settings.SoundsCheckbox));
    EXPECT_TRUE(soundManager->IsSoundOn);
    EXPECT_TRUE(music->ActiveSelf());
    EXPECT_EQ(engine.platform.settings.SaveCount(), 0);
    EXPECT_EQ(engine.platform.settings.Saved(), before);
    EXPECT_EQ(RememberedSound(), "on");
    EXPECT_TRUE(settings.Section.ActiveSelf());
    EXPECT_EQ(server.RequestCount(), 0);
}

TEST_F(SettingsControllerTest, EachLinkOpensItsScreenUnderItsTitleAndBackReturnsToSettings) {
    struct Case {
        GenericButton* button;
        GameObject* section;
        std::string title;
    };
    const Case cases[] = {
        {&settings.EditProfileButton, &avatars, "Avatar Select"},
        {&settings.RanksListButton, &screens.RanksList.Section, "Ranks"},
        {&settings.ChangePasswordButton, &screens.ChangePassword.Section, "ChangePassword"}};
    Open(settings.Section, "Settings");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        Tap(*c.button);
        EXPECT_TRUE(c.section->ActiveSelf());
        EXPECT_FALSE(settings.Section.ActiveSelf());
        EXPECT_TRUE(game.HeaderBar.ActiveSelf());
        EXPECT_EQ(HeaderTitle(), c.title);

        // The header's back button is used inside the loop, so each case starts from settings
        // again with the history as it was.
        Tap(*game.Header.BackButton);
        EXPECT_FALSE(c.section->ActiveSelf());
        EXPECT_TRUE(settings.Section.ActiveSelf());
        EXPECT_EQ(HeaderTitle(), "Settings");
    }
    // With the linked screens left again, the start section is what lies behind settings.
    Tap(settings.BackButton);
    EXPECT_FALSE(settings.Section.ActiveSelf());
    EXPECT_TRUE(game.StartSection.ActiveSelf()) << "the screen's own back button leaves it";
}

} // namespace
} // namespace bf::test
