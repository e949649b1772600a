/*
 * Builds the settings screens on the headless client and works them as a player would, by opening
 * a section, tapping its buttons and looking at what is shown and what a touch reaches.
 * `ShownButtons` lists the buttons a section shows at that moment, and `FullyTouchable` tests each
 * against the screen's edges, the header and whatever lies on top. Tests that visit several
 * screens, or one screen several times, end each round with `NavigationMain::Back` and a frame, so
 * the next `Open` starts from the same place. Device traits and stored settings are set before
 * `Open`, because the screens are expected to follow them when they open.
 */
#include "app/SettingsScreensBuilder.h"
#include "platform/DeviceInfo.h"
#include "platform/Displays.h"
#include "screens/ChangePasswordController.h"
#include "screens/RememberedSettings.h"
#include "screens/SettingsController.h"
#include "support/AccountScreensScene.h"
#include "ui/BasicCheckbox.h"
#include "ui/BasicRankIcon.h"
#include "ui/Palette.h"
#include "ui/RankNames.h"

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

namespace bf::test {
namespace {

class SettingsScreensBuilderTest : public AccountScreensScene {
protected:
    // The lower edge of the header bar, in world units.
    float HeaderBottom() const { return game.HeaderBar.Find("Bar")->Position().y - 1; }

    // Whether every corner of the button's hit shape is on screen, below the header, and reaches
    // this button rather than anything above it.
    bool FullyTouchable(const GenericButton& button) {
        const auto& object = button.Object();
        const auto* shape = object.GetComponent<BoxShape2D>();
        if (shape == nullptr || !object.ActiveInHierarchy()) {
            return false;
        }
        // 0.45 of the size rather than half puts the tested points slightly inside the edges,
        // where a hit does not depend on rounding. A shape 4 units wide is tested 1.8 units to
        // either side of its middle, not 2.
        const Vector2 half{shape->Size().x * 0.45f, shape->Size().y * 0.45f};
        for (const float sx : {-1.0f, 1.0f}) {
            for (const float sy : {-1.0f, 1.0f}) {
                const Vector3 corner = object.Position() + Vector3{sx * half.x, sy * half.y, 0};
                const Vector2 pixel = engine.ScreenPointOf(corner);
                const auto& screen = engine.platform.screen;
                // The left, right and lower limits are the screen's, in pixels; the upper one is
                // the header's, in world units. The header sits at the top of the screen, so no
                // pixel test is needed there.
                if (pixel.x <= 0 || pixel.x >= screen.width || pixel.y <= 0 || corner.y >= HeaderBottom()) {
                    return false;
                }
                // Compares objects, so a shape of another object lying over even one corner makes
                // the button fail.
                const auto* top = engine.scene.ShapeAt(corner.XY());
                if (top == nullptr || &top->Object() != &object) {
                    return false;
                }
            }
        }
        return true;
    }

    // Every button of a section on an object shown at this moment.
    static std::vector<GenericButton*> ShownButtons(const GameObject& section) {
        std::vector<GenericButton*> found;
        // A `std::function` because the lambda calls itself, which it can only do through a named
        // variable captured by reference. An inactive object ends the walk there, so nothing
        // beneath it is listed.
        std::function<void(const GameObject&)> walk = [&](const GameObject& object) {
            if (!object.ActiveInHierarchy()) {
                return;
            }
            if (auto* button = object.GetComponent<GenericButton>()) {
                found.push_back(button);
            }
            for (const auto* child : object.Children()) {
                walk(*child);
            }
        };
        walk(section);
        return found;
    }

    GenericButton& HeaderBack() const { return *game.Header.BackButton->GetComponent<GenericButton>(); }

    // Must stay above `screens`: members are initialised in the order they are declared, and
    // `Build` is given this section's address.
    GameObject& login = SceneKit::Section(game.Screens, "LoginSection", false);
    SettingsScreensBuilder::Objects screens =
        SettingsScreensBuilder::Build(game.Screens, {&login, nullptr, services});
};

TEST_F(SettingsScreensBuilderTest, EveryControlOfEachScreenIsOnScreenClearOfTheHeaderAndTouchable) {
    struct Case {
        GameObject* section;
        std::size_t buttons;
    };
    // Settings: the sound checkbox (a desktop cannot vibrate) and six buttons; change: three fields
    // and a button; reset: a field and a button.
    const Case cases[] = {{&screens.Settings.Section, 7},
                          {&screens.ChangePassword.Section, 4},
                          {&screens.ResetPassword.Section, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.section->Name());
        Open(*c.section, c.section->Name());
        const auto buttons = ShownButtons(*c.section);
        // The exact count catches a missing control, and also a message box left open, whose
        // buttons would be added to the section's own.
        EXPECT_EQ(buttons.size(), c.buttons) << "message boxes start hidden";
        for (const auto* button : buttons) {
            EXPECT_TRUE(FullyTouchable(*button)) << button->Object().Name();
        }
        // The header's Back button must be free as well, since it is the way out of each of these
        // screens.
        EXPECT_TRUE(Touchable(HeaderBack()));
        NavigationMain::Back();
        engine.Step();
    }
}

TEST_F(SettingsScreensBuilderTest, VibrationsShowOnlyWhereTheDeviceVibrates) {
    auto& vibrations = screens.Settings.VibrationsCheckbox.Object();
    // The caption is an object of its own, not a child reached through the checkbox here, so it is
    // checked separately: a caption left behind would label nothing.
    auto& caption = *screens.Settings.Section.Find("VibrationsCheckboxCaption");
    // Going back to false shows that the choice is made afresh at each opening, and that a row
    // once shown can be hidden again.
    for (const bool vibrates : {false, true, false}) {
        SCOPED_TRACE(vibrates);
        engine.platform.device.supportsVibration = vibrates;
        Open(screens.Settings.Section, "Settings");
        EXPECT_EQ(vibrations.ActiveInHierarchy(), vibrates);
        EXPECT_EQ(caption.ActiveInHierarchy(), vibrates);
        EXPECT_TRUE(screens.Settings.SoundsCheckbox.Object().ActiveInHierarchy());
        NavigationMain::Back();
        engine.Step();
    }
}

TEST_F(SettingsScreensBuilderTest, TheLanguageButtonGoesRoundTheChoicesAndRemembersEachForTheNextStart) {
    auto& settings = engine.platform.settings;
    // Stored before the screen opens, and not one of the choices the button offers, to see what an
    // unknown value is taken for.
    settings.SetString(RememberedSettings::LanguageKey, "fr");
    Open(screens.Settings.Section, "Settings");
    const auto& caption =
        *screens.Settings.LanguageButton.Object().Find("Caption")->GetComponent<TextDisplay>();
    const auto& note = *screens.Settings.Section.Find("LanguageNote");
    // An unknown choice is the system's; the texts were made in the system's language, so no note.
    EXPECT_EQ(caption.Text(), "Language: System");
    EXPECT_FALSE(note.ActiveInHierarchy());
    // One full round, starting from the system's language: four taps lead through the three
    // languages and back to the start.
    const struct {
        const char* stored;
        const char* caption;
    } rounds[] = {{"en", "Language: English"},
                  {"de", "Language: Deutsch"},
                  {"es", "Language: Español"},
                  {"system", "Language: System"}};
    for (const auto& round : rounds) {
        SCOPED_TRACE(round.stored);
        // Counted before the tap, so the comparison below proves that this tap saved, not an
        // earlier one.
        const int saves = settings.SaveCount();
        Tap(screens.Settings.LanguageButton);
        EXPECT_EQ(settings.GetString(RememberedSettings::LanguageKey), round.stored);
        EXPECT_GT(settings.SaveCount(), saves) << "saved at once";
        EXPECT_EQ(caption.Text(), round.caption);
        // Back at "system" the note has to go again, because the texts already are in that
        // language.
        EXPECT_EQ(note.ActiveInHierarchy(), std::string(round.stored) != "system");
    }
}

// Where the vibration choice is hidden its row leaves no gap: the rows shown stand no further apart
// than the phone's, and the column stays centred where the phone's is.
TEST_F(SettingsScreensBuilderTest, TheRowsCloseUpWhereTheVibrationsChoiceIsHidden) {
    auto& settings = screens.Settings;
    // The heights of the rows shown, top to bottom, and of the Back button at the foot.
    const auto rows = [&] {
        std::vector<float> heights;
        // Listed from top to bottom, because `widestGap` subtracts each height from the one before
        // it. A hidden row is left out, so any space it still took would show up as a wider gap
        // between its neighbours.
        for (const GameObject* row :
             {&settings.SoundsCheckbox.Object(), &settings.VibrationsCheckbox.Object(),
              &settings.EditProfileButton.Object(), &settings.RanksListButton.Object(),
              &settings.ChangePasswordButton.Object(), &settings.DeleteAccountButton.Object()}) {
            if (row->ActiveInHierarchy()) {
                heights.push_back(row->Position().y);
            }
        }
        return heights;
    };
    // Expects falling heights: 3, 1 and 0 give gaps of 2 and 1, so the answer is 2. Fewer than two
    // rows give 0.
    const auto widestGap = [](const std::vector<float>& heights) {
        float widest = 0;
        for (std::size_t i = 1; i < heights.size(); ++i) {
            widest = std::max(widest, heights[i - 1] - heights[i]);
        }
        return widest;
    };
    // Each kind of device is opened twice and the later opening overwrites the earlier, so the
    // comparison at the end uses positions laid out after switching back and forth. Shifts that
    // added up from one opening to the next would show there.
    std::map<bool, std::vector<float>> shown;
    for (const bool vibrates : {true, false, true, false}) {
        engine.platform.device.supportsVibration = vibrates;
        Open(settings.Section, "Settings");
        shown[vibrates] = rows();
        EXPECT_FLOAT_EQ(settings.BackButton.Object().Position().y, -9) << "the foot stays";
        // The caption moves with its checkbox.
        EXPECT_FLOAT_EQ(settings.Section.Find("SoundsCheckboxCaption")->Position().y,
                        shown[vibrates].front());
        NavigationMain::Back();
        engine.Step();
    }
    const auto& phone = shown[true];
    const auto& desktop = shown[false];
    ASSERT_EQ(phone.size(), 6u);
    ASSERT_EQ(desktop.size(), 5u);
    // For instance, six rows from 5 down to -5 stand 2 apart around 0; five rows from 4 down to -4
    // keep both the gap and the middle. The small tolerance allows for float rounding.
    EXPECT_LE(widestGap(desktop), widestGap(phone) + 1e-4f);
    EXPECT_NEAR((desktop.front() + desktop.back()) / 2, (phone.front() + phone.back()) / 2, 1e-4f);
}

TEST_F(SettingsScreensBuilderTest, TheDeletionBoxPutsCancelFirstAndDrawsDeleteInTheHitColour) {
    Open(screens.Settings.Section, "Settings");
    Tap(screens.Settings.DeleteAccountButton);
    ASSERT_TRUE(screens.Settings.DeleteConfirmationMessageBox.ActiveSelf());
    const auto& cancel = screens.Settings.DeleteCancelButton.Object();
    const auto& confirm = screens.Settings.DeleteConfirmButton.Object();
    // Checked by position, since the two buttons stand side by side and the left one is read
    // first.
    EXPECT_LT(cancel.Position().x, confirm.Position().x) << "Cancel is read, and reached by Tab, first";
    EXPECT_EQ(confirm.GetComponent<ImageDisplay>()->colour, Palette::Hit);
    EXPECT_EQ(cancel.GetComponent<ImageDisplay>()->colour, Palette::Accent);
    // Each still does what it says.
    Tap(screens.Settings.DeleteCancelButton);
    EXPECT_FALSE(screens.Settings.DeleteConfirmationMessageBox.ActiveSelf());
    EXPECT_TRUE(screens.Settings.Section.ActiveSelf());
}

TEST_F(SettingsScreensBuilderTest, AMessageBoxTakesEveryTouchWhileItIsUp) {
    struct Case {
        std::string name;
        GameObject* section;
        std::function<void()> raise;
        GameObject* box;
    };
    server.ReplyWith({200, "OK", "", true});
    auto& change = screens.ChangePassword;
    // The order counts: "failure" taps Change while the fields are still empty, which is what
    // raises its box, and "waiting" fills the fields of that same screen afterwards.
    const Case cases[] = {
        {"deletion", &screens.Settings.Section, [&] { Tap(screens.Settings.DeleteAccountButton); },
         &screens.Settings.DeleteConfirmationMessageBox},
        {"failure", &change.Section, [&] { Tap(change.ChangeButton); }, &change.PopupFail},
        {"waiting", &change.Section,
         [&] {
             // All three fields are filled and the two new passwords agree, so the form gets past
             // its own checks and on to waiting for the server.
             Type(change.CurrentPassword, "a");
             Type(change.NewPassword, "b");
             Type(change.ConfirmNewPassword, "b");
             Tap(change.ChangeButton);
         },
         &change.PopupLoading},
        {"reset", &screens.ResetPassword.Section, [&] { Tap(screens.ResetPassword.ResetButton); },
         &screens.ResetPassword.MessageBoxForReset},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open(*c.section, c.name);
        // Listed before the box goes up, so it holds the section's own buttons and none of the
        // box's.
        const auto below = ShownButtons(*c.section);
        c.raise();
        ASSERT_TRUE(c.box->ActiveSelf());
        // The shade must block what is behind the box without covering the box's own buttons.
        for (const auto* button : ShownButtons(*c.box)) {
            EXPECT_TRUE(FullyTouchable(*button)) << button->Object().Name();
        }
        for (const auto* button : below) {
            EXPECT_FALSE(Touchable(*button)) << button->Object().Name();
        }
        EXPECT_FALSE(Touchable(HeaderBack()));
        // A request would start a routine of the account service in the frame of the touch.
        const int requests = services->RoutineCount();
        // `Touchable` only tells what a touch would reach; these taps go through the input itself,
        // to show that the shade swallows them and that touching it does not close the box.
        for (const auto* button : below) {
            // Only where the shade, not one of the box's own buttons, lies over the button.
            const auto* top = engine.scene.ShapeAt(button->Object().Position().XY());
            if (top != nullptr && top->Object().Name() == "Shade") {
                Tap(*button);
            }
        }
        // Nothing behind the box has acted. The routines were counted after the box was raised, so
        // the request that the "waiting" case makes itself does not upset the comparison.
        EXPECT_TRUE(c.section->ActiveSelf());
        EXPECT_TRUE(c.box->ActiveSelf());
        EXPECT_EQ(services->RoutineCount(), requests);
        // Closed by hand, whatever buttons the box has. Two cases share the change-password
        // screen, and a box left up would cover the fields the next one types into.
        c.box->SetActive(false);
        NavigationMain::Back();
        engine.Step();
    }
}

TEST_F(SettingsScreensBuilderTest, TheRanksListShowsTheTenRanksWithTheirIconsAndLowestPoints) {
    Open(screens.Settings.Section, "Settings");
    Tap(screens.Settings.RanksListButton);
    ASSERT_TRUE(screens.RanksList.Section.ActiveSelf());
    ASSERT_EQ(screens.RanksList.Rows.size(), 10u);
    const auto table = RankPointsRange::Table();
    // The one index ties everything together: the row, the icon, the name and the entry of the
    // points table must all mean the same rank.
    for (int rank = 0; rank < 10; ++rank) {
        SCOPED_TRACE(rank);
        const auto& row = *screens.RanksList.Rows[rank];
        EXPECT_EQ(row.Find("Icon")->GetComponent<ImageDisplay>()->image, BasicRankIcon::IconImageName(rank));
        EXPECT_EQ(row.Find("Name")->GetComponent<TextDisplay>()->Text(), RankNames::Of(rank));
        EXPECT_EQ(row.Find("Points")->GetComponent<TextDisplay>()->Text(),
                  "from " + std::to_string(table[rank].RangeMin) + " points");
        // A row's position is its middle, so half its height is added for the upper edge and taken
        // away for the lower. The upper edge is held against the header in world units, the lower
        // one against the bottom of the screen, which is pixel 0.
        const float halfHeight = row.GetComponent<ImageDisplay>()->Size().y / 2;
        EXPECT_LT(row.Position().y + halfHeight, HeaderBottom());
        EXPECT_GT(engine.ScreenPointOf(row.Position() - Vector3{0, halfHeight, 0}).y, 0);
    }
}

} // namespace
} // namespace bf::test
