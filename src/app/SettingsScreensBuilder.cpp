/*
 * Builds four screens, all hidden at first: the ranks list, the change and reset password screens,
 * and the settings. Except for the ranks list, each has a controller component on its section
 * object; the buttons send their messages to that section, and the controller gets pointers to the
 * fields, boxes and labels it works with. Each builder returns references to what it made, and
 * Build finally links the settings to the two screens that open from it.
 */
#include "app/SettingsScreensBuilder.h"

#include "app/SceneKit.h"
#include "platform/Displays.h"
#include "platform/Translation.h"
#include "screens/ChangePasswordController.h"
#include "screens/ResetPasswordController.h"
#include "screens/SettingsController.h"
#include "ui/BasicCheckbox.h"
#include "ui/BasicRankIcon.h"
#include "ui/GenericButton.h"
#include "ui/RankNames.h"
#include "ui/RankPointsRange.h"
#include "ui/TextInputBehaviour.h"
#include "ui/TypeScale.h"

#include <string>

namespace bf {

namespace {

// Draw orders: the screens' own elements sit below the header (100); boxes and wait indicators above it.
constexpr int ElementOrder = 20;
// Modals built at this order use 200 for the shade, 201 for the frame, 202 for the text, and 203
// and 204 for a button and its caption.
constexpr int BoxOrder = 200;

// Centred buttons of this width reach from -4.5 to 4.5. Checkbox repeats those edges as plain
// numbers, so a change here has to be made there too.
constexpr Vector2 WideButton{9, 1.8f};
constexpr Vector2 FieldSize{11, 1.6f};

// Fixes the order to the one the modals in this file are built with, which keeps the buttons above
// their frame and text.
GenericButton& ModalButton(GameObject& modal, const std::string& name, float x, const std::string& caption,
                           GameObject& target, const std::string& message) {
    return SceneKit::ModalButton(modal, name, x, caption, target, message, BoxOrder);
}

// A text field edited through the on-screen keyboard: pressing it sends "activate" to itself.
TextInputBehaviour& Field(GameObject& parent, const std::string& name, float y, const std::string& hint,
                          bool password) {
    return SceneKit::TextField(parent, name, {0, y, 0}, FieldSize, hint, password, ElementOrder);
}

// A checkbox with a caption at its left; pressing it sends "Toggle" to itself. Both start checked.
BasicCheckbox& Checkbox(GameObject& parent, const std::string& name, float y, const std::string& caption) {
    // The captions start at one left edge, the buttons' below them: a one-line label is centred on
    // its object whatever its alignment, so it gets a box of its own width.
    constexpr float left = -4.5f;
    constexpr float width = 6;
    // The box is centred at -4.5 + 3 = -1.5 and ends at 1.5, just short of the checkbox, whose
    // left edge is at 1.7. The caption is a child of the parent, not of the checkbox, so hiding or
    // moving the row means handling both; BuildSettings finds it by the name with "Caption" added.
    auto& label = SceneKit::Label(parent, name + "Caption", {left + width / 2, y, 0}, caption,
                                  TypeScale::Body, ElementOrder, width);
    label.align = TextDisplay::Align::Left;
    constexpr Vector2 size{2.8f, 1.4f};
    // Its right edge lines up with the buttons below.
    auto& object =
        SceneKit::HitPanel(parent, name, {4.5f - size.x / 2, y, 0}, size, SceneKit::Deck, ElementOrder);
    // The two marks stand side by side, 0.7 either way from the middle; at 1.2 wide they leave 0.2
    // between them.
    auto& checked =
        SceneKit::Panel(object, "Checked", {0.7f, 0, 0}, {1.2f, 1.2f}, SceneKit::Accent, ElementOrder + 1);
    auto& unchecked =
        SceneKit::Panel(object, "Unchecked", {-0.7f, 0, 0}, {1.2f, 1.2f}, SceneKit::Ink, ElementOrder + 1);
    auto& checkbox = object.AddComponent<BasicCheckbox>();
    checkbox.objectChecked = &checked;
    checkbox.objectUnchecked = &unchecked;
    checkbox.IsChecked = true;
    SceneKit::Pressable(object, object, "Toggle");
    return checkbox;
}

SettingsScreensBuilder::RanksListScreen BuildRanksList(GameObject& parent) {
    auto& section = SceneKit::Screen(parent, "RanksListSection", false);
    // Rows starts empty and is filled by the loop, in the order of the table.
    SettingsScreensBuilder::RanksListScreen screen{section, {}};
    constexpr float top = 9;
    constexpr float pitch = 2.2f;
    for (const auto& range : RankPointsRange::Table()) {
        // The row's place follows the rank's index, not its position in the table: index 0 is at 9
        // and index 3 at 9 - 6.6 = 2.4. The rows are 0.3 lower than the pitch, which is the gap
        // between them.
        const float y = top - pitch * static_cast<float>(range.RankIndex);
        auto& row = SceneKit::Panel(section, "Rank" + std::to_string(range.RankIndex), {0, y, 0},
                                    {13, pitch - 0.3f}, SceneKit::Deck, ElementOrder);
        auto& icon = row.CreateChild("Icon");
        icon.SetLocalPosition({-5, 0, 0});
        icon.SetDrawOrder(ElementOrder + 1);
        icon.AddComponent<ImageDisplay>(Vector2{1.6f, 1.6f}, Colour{},
                                        BasicRankIcon::IconImageName(range.RankIndex));
        // The name in a box of its own from the icon's right, wrapping onto a second line when
        // long; the points in one that ends at the row's right.
        auto& name = SceneKit::Label(row, "Name", {-1.5f, 0, 0}, std::string(RankNames::Of(range.RankIndex)),
                                     TypeScale::Body, ElementOrder + 1, 4.8f);
        // The name's box reaches from -3.9 to 0.9; the icon ends at -4.2, and the points' box
        // begins at 0.9. Widening one box means moving or narrowing its neighbour.
        name.align = TextDisplay::Align::Left;
        // The number is used twice: to choose the singular or plural form, and to fill the
        // placeholder, so 1 reads "from 1 point" in English. The box ends at 6.3, just inside the
        // row's edge at 6.5.
        auto& points =
            SceneKit::Label(row, "Points", {3.6f, 0, 0},
                            Fill(TrN("from {points} point", "from {points} points", range.RangeMin),
                                 {{"points", std::to_string(range.RangeMin)}}),
                            TypeScale::Body, ElementOrder + 1, 5.4f);
        points.align = TextDisplay::Align::Right;
        screen.Rows.push_back(&row);
    }
    return screen;
}

SettingsScreensBuilder::ChangePasswordScreen BuildChangePassword(GameObject& parent, Services* services) {
    auto& section = SceneKit::Screen(parent, "ChangePasswordSection", false);
    // The controller sits on the section because the buttons below name the section as their
    // target; their message strings have to match what the controller answers to.
    auto& controller = section.AddComponent<ChangePasswordController>();
    controller.services = services;
    auto& current = Field(section, "CurrentPassword", 7, Tr("Current password"), true);
    auto& changed = Field(section, "NewPassword", 4.5f, Tr("New password"), true);
    auto& confirm = Field(section, "ConfirmNewPassword", 2, Tr("Confirm new password"), true);
    auto& change = SceneKit::Button(section, "ChangeButton", {0, -1.5f, 0}, WideButton, Tr("Change password"),
                                    section, "onPasswordChangeClicked", ElementOrder);

    auto& loading = SceneKit::WaitPopup(section, "PopupLoading", Tr("Please wait..."), BoxOrder);
    auto& success = SceneKit::Modal(section, "PopupSuccess", Tr("Your password has been changed."), BoxOrder);
    auto& successOk = ModalButton(success, "OkButton", 0, Tr("OK"), section, "OnSuccessClickedOk");
    // The box is built without a text, since the reason differs from one failure to the next; the
    // label is handed to the controller as TextFieldError.
    auto& fail = SceneKit::Modal(section, "PopupFail", "", BoxOrder);
    // Neither result is checked for null. This holds because Modal creates a child named "Text"
    // with a TextDisplay even for an empty string, so a rename there has to be repeated here.
    auto& error = *fail.Find("Text")->GetComponent<TextDisplay>();
    auto& failOk = ModalButton(fail, "OkButton", 0, Tr("OK"), section, "OnFailClickedOk");

    controller.currentPassword = &current;
    controller.newPassword = &changed;
    controller.confirmNewPassword = &confirm;
    controller.PopupLoading = &loading;
    controller.PopupSuccess = &success;
    controller.PopupFail = &fail;
    controller.TextFieldError = &error;
    // The values are matched to the struct's members by position. Several have the same type, so
    // two swapped entries would still compile and give callers the wrong object.
    return {section, controller, current,   changed, confirm, change,
            loading, success,    successOk, fail,    error,   failOk};
}

SettingsScreensBuilder::ResetPasswordScreen BuildResetPassword(GameObject& parent, Services* services) {
    auto& section = SceneKit::Screen(parent, "ResetPasswordSection", false);
    auto& controller = section.AddComponent<ResetPasswordController>();
    controller.servies = services;
    SceneKit::Label(section, "Title", {0, 7.5f, 0}, Tr("Enter the e-mail address of your account"), 0.6f,
                    ElementOrder, 12);
    auto& email = Field(section, "EmailField", 5, Tr("E-mail"), false);
    auto& reset = SceneKit::Button(section, "ResetButton", {0, 1.5f, 0}, WideButton, Tr("Reset password"),
                                   section, "onResetPasswordClicked", ElementOrder);
    // The wording is conditional, so the text itself does not tell whether an account uses the
    // address.
    auto& message = SceneKit::Modal(
        section, "MessageBoxForReset",
        Tr("If the address belongs to an account, a message to reset its password is on its way."), BoxOrder);
    auto& ok = ModalButton(message, "OkButton", 0, Tr("OK"), section, "onMessageClickedOk");

    controller.textFieldInput = &email;
    controller.MessageBoxForReset = &message;
    return {section, controller, email, reset, message, ok};
}

SettingsScreensBuilder::SettingsScreen BuildSettings(GameObject& parent,
                                                     const SettingsScreensBuilder::Links& links) {
    auto& section = SceneKit::Screen(parent, "SettingsSection", false);
    auto& controller = section.AddComponent<SettingsController>();
    controller.services = links.services;
    controller.LoginSection = links.LoginSection;
    controller.AvatarSelectSection = links.AvatarSelectSection;

    // Order -90 and depth 4 place this shade just in front of the section's background and behind
    // its elements. It is a plain panel without a hit shape, so it takes no touches.
    auto& dark =
        SceneKit::Panel(section, "DarkScreen", {0, 0, 4}, SceneKit::FullScreen, SceneKit::Shade, -90);
    dark.SetActive(false);
    // The two heights are named because their difference, 2.5, is also given to the controller as
    // VibrationRowHeight.
    constexpr float soundsY = 8.5f;
    constexpr float vibrationsY = 6;
    auto& sounds = Checkbox(section, "SoundsCheckbox", soundsY, Tr("Sound"));
    auto& vibrations = Checkbox(section, "VibrationsCheckbox", vibrationsY, Tr("Vibrations"));
    // The shared parts of the settings buttons: centred, of one size, and sending their message to
    // the section. It captures by reference, so it must not be kept beyond this function.
    const auto button = [&](const std::string& name, float y, const std::string& caption,
                            const std::string& message) -> GenericButton& {
        return SceneKit::Button(section, name, {0, y, 0}, WideButton, caption, section, message,
                                ElementOrder);
    };
    // The account's buttons stand 2.3 apart, the language's note between the last and Back.
    auto& editProfile = button("EditProfileButton", 3.4f, Tr("Edit profile"), "onEditProfileClicked");
    auto& ranks = button("RanksListButton", 1.1f, Tr("Ranks"), "onRanksListClicked");
    auto& changePassword =
        button("ChangePasswordButton", -1.2f, Tr("Change password"), "onChangePasswordClicked");
    auto& deleteAccount =
        button("DeleteAccountButton", -3.5f, Tr("Delete account"), "onDeleteAccountClicked");
    // Its caption names the choice; the controller writes it.
    auto& language =
        button("LanguageButton", -5.8f, SettingsController::LanguageCaptionOf("system"), "onLanguageClicked");
    // The note stands in the space between the language button, which ends at -6.7, and Back,
    // which begins at -8.1.
    auto& languageNote =
        SceneKit::Label(section, "LanguageNote", {0, -7.05f, 0},
                        Tr("The new language shows at the next start."), TypeScale::Small, ElementOrder, 13);
    // Hidden from the start; the controller receives the object as LanguageNote.
    languageNote.Object().SetActive(false);
    auto& back = button("BackButton", -9, Tr("Back"), "onBackClicked");

    auto& confirmation = SceneKit::Modal(
        section, "DeleteConfirmationMessageBox",
        Tr("Delete your account? Your points and your name will be gone for good."), BoxOrder);
    // Cancel comes first; Delete, which cannot be undone, stands second in the hit colour.
    auto& cancel = ModalButton(confirmation, "CancelButton", -2.6f, Tr("Cancel"), section, "onDeleteCancel");
    // At 2.6 either side of the middle, buttons 4.4 wide leave 0.8 between them and 1.2 to each
    // edge of the frame.
    auto& confirm =
        ModalButton(confirmation, "ConfirmButton", 2.6f, Tr("Delete"), section, "onDeleteAccountConfirmed");
    SceneKit::MarkDestructive(confirm);

    controller.DarkScreen = &dark;
    controller.soundsCheckbox = &sounds;
    controller.vibrationsCheckbox = &vibrations;
    // Each checkbox is listed together with its caption because the two are separate children of
    // the section.
    controller.VibrationElements = {&vibrations.Object(), section.Find("VibrationsCheckboxCaption")};
    controller.RowsAboveVibrations = {&sounds.Object(), section.Find("SoundsCheckboxCaption")};
    // A row added to this screen has to join the list for its side of the vibrations row, or it is
    // left out when the controller works on the rows. Back is in neither list.
    controller.RowsBelowVibrations = {&editProfile.Object(),   &ranks.Object(),    &changePassword.Object(),
                                      &deleteAccount.Object(), &language.Object(), &languageNote.Object()};
    controller.VibrationRowHeight = soundsY - vibrationsY;
    controller.DeleteConfirmationMessageBox = &confirmation;
    // The lookup depends on Button making a "Caption" child, which it does only for a text that is
    // not empty, so the starting caption must not be empty.
    controller.LanguageCaption = language.Object().Find("Caption")->GetComponent<TextDisplay>();
    controller.LanguageNote = &languageNote.Object();
    // The order is that of the struct's members, not of creation: Delete comes before Cancel here,
    // though Cancel was built first.
    return {section,        controller,    dark, sounds,       vibrations, editProfile, ranks,
            changePassword, deleteAccount, back, confirmation, confirm,    cancel,      language};
}

} // namespace

// Initialisers in braces run from left to right, so the sections are created under the parent in
// the order written.
SettingsScreensBuilder::Objects SettingsScreensBuilder::Build(GameObject& parent, const Links& links) {
    Objects built{BuildRanksList(parent), BuildChangePassword(parent, links.services),
                  BuildResetPassword(parent, links.services), BuildSettings(parent, links)};
    // These links are set afterwards because they join separately built screens. They point at the
    // section objects under the parent, not at the returned struct, so they stay valid when it is
    // passed on.
    built.Settings.Controller.RanksListSection = &built.RanksList.Section;
    built.Settings.Controller.ChangePasswordSection = &built.ChangePassword.Section;
    return built;
}

} // namespace bf
