/*
 * Runs the settings screen: two checkboxes, the language choice, account deletion and the ways to
 * other sections. Button messages are bound in the constructor, checkbox events in OnCreated, and
 * whatever can differ between visits is refreshed in OnShown. Choices go straight to
 * RememberedSettings, which is built anew for each use over the platform's stores, so no copy of
 * them is kept here.
 */
#include "screens/SettingsController.h"

#include "account/Services.h"
#include "platform/DeviceInfo.h"
#include "platform/Displays.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/Translation.h"
#include "screens/RememberedSettings.h"
#include "sound/SoundManager.h"
#include "ui/BasicCheckbox.h"
#include "ui/NavigationMain.h"

#include <string>

namespace bf {

// Static, so it is shared by all instances and can be set without one; it is read each time the
// screen is shown, where it decides whether the dark backdrop appears.
bool SettingsController::IsModal = false;

SettingsController::SettingsController() {
    OnMessage("onBackClicked", [this] { onBackClicked(); });
    OnMessage("onEditProfileClicked", [this] { onEditProfileClicked(); });
    OnMessage("onRanksListClicked", [this] { onRanksListClicked(); });
    OnMessage("onChangePasswordClicked", [this] { onChangePasswordClicked(); });
    OnMessage("onDeleteAccountClicked", [this] { onDeleteAccountClicked(); });
    OnMessage("onDeleteCancel", [this] { onDeleteCancel(); });
    OnMessage("onDeleteAccountConfirmed", [this] { onDeleteAccountConfirmed(); });
    OnMessage("onLanguageClicked", [this] { onLanguageClicked(); });
}

Services* SettingsController::AccountService() const {
    return services;
}

void SettingsController::OnCreated() {
    if (soundsCheckbox != nullptr) {
        soundsSubscription_ =
            soundsCheckbox->onToggle.Subscribe([this](BasicCheckbox& sender, const CheckboxEventArgs& e) {
                SoundsCheckboxOnOnToggle(sender, e);
            });
        const RememberedSettings remembered(GetPlatform().settings, GetPlatform().credentials);
        // Only the off position is applied. When "on" or nothing is remembered, the checkbox keeps
        // the state it was built with.
        if (remembered.IsSoundOff()) {
            soundsCheckbox->doUncheck(false);
        }
    }
    if (vibrationsCheckbox != nullptr) {
        vibrationsSubscription_ =
            vibrationsCheckbox->onToggle.Subscribe([this](BasicCheckbox& sender, const CheckboxEventArgs& e) {
                VibrationsCheckboxOnOnToggle(sender, e);
            });
    }
}

void SettingsController::OnShown() {
    SetShown(DarkScreen, IsModal);
    ShowLanguage();
    // A desktop cannot vibrate: a choice that changes nothing is not offered.
    const bool vibrates = GetPlatform().device.supportsVibration;
    for (auto* element : VibrationElements) {
        SetShown(element, vibrates);
    }
    // Must follow the same flag as the elements above, or the rows would leave a gap or overlap
    // the vibration row.
    CloseUpRows(vibrates);
}

// Shares the space of the hidden vibration row between the rows on both sides: those above lose
// half its height in y, those below gain half, so the gap closes and the group stays centred. With
// the row shown the shift is 0 and the rows return to their homes.
void SettingsController::CloseUpRows(bool vibrationsShown) {
    // The homes are recorded once, before the first move. Positions are always computed from them,
    // so showing the screen repeatedly does not add up shifts.
    if (rowHomes_.empty()) {
        for (auto* row : RowsAboveVibrations) {
            rowHomes_.emplace_back(row, row->LocalPosition().y);
        }
        for (auto* row : RowsBelowVibrations) {
            rowHomes_.emplace_back(row, row->LocalPosition().y);
        }
    }
    const float shift = vibrationsShown ? 0 : VibrationRowHeight / 2;
    for (std::size_t i = 0; i < rowHomes_.size(); ++i) {
        auto& [row, homeY] = rowHomes_[i];
        // The rows above were recorded first, so the index alone tells the groups apart: with 2
        // rows above, entries 0 and 1 are above and entry 2 is the first below. The row lists must
        // therefore not change after the first call.
        const bool above = i < RowsAboveVibrations.size();
        Vector3 at = row->LocalPosition();
        at.y = above ? homeY - shift : homeY + shift;
        row->SetLocalPosition(at);
    }
}

// Both handlers capture this, so they are disconnected before the object goes away.
void SettingsController::OnDestroyed() {
    soundsSubscription_.Disconnect();
    vibrationsSubscription_.Disconnect();
}

void SettingsController::SoundsCheckboxOnOnToggle(BasicCheckbox&, const CheckboxEventArgs& e) {
    // The choice is remembered even in a scene without a sound manager, so the next start applies it.
    if (auto* manager = SoundManager::GetInstance(GetScene())) {
        manager->IsSoundOn = e.IsChecked;
        if (e.IsChecked) {
            manager->EnableAllMusic();
        } else {
            manager->DisableAllMusic();
        }
    }
    RememberedSettings remembered(GetPlatform().settings, GetPlatform().credentials);
    // Saved at once, so the choice does not depend on a later save.
    remembered.SetSound(e.IsChecked ? SoundSwitch::On : SoundSwitch::Off, SaveNow::Yes);
}

void SettingsController::VibrationsCheckboxOnOnToggle(BasicCheckbox&, const CheckboxEventArgs&) {}

void SettingsController::onBackClicked() {
    NavigationMain::Back();
}

void SettingsController::onEditProfileClicked() {
    Navigate(AvatarSelectSection, N_("Avatar Select"));
}

void SettingsController::onRanksListClicked() {
    Navigate(RanksListSection, N_("Ranks"));
}

void SettingsController::onChangePasswordClicked() {
    Navigate(ChangePasswordSection, N_("ChangePassword"));
}

std::string SettingsController::LanguageCaptionOf(const std::string& language) {
    // Each language by its own name, so that a player can find theirs whatever the texts are in.
    std::string name = Tr("System");
    if (language == "en") {
        name = "English";
    } else if (language == "de") {
        name = "Deutsch";
    } else if (language == "es") {
        name = "Español";
    }
    return Fill(Tr("Language: {language}"), {{"language", name}});
}

// Moves to the next entry of Order and wraps around: "es" at index 3 gives (3 + 1) % 4 = 0, which
// is "system". Language() returns only values found in Order, so a match is certain; a language
// added there needs an entry here and a name in LanguageCaptionOf.
void SettingsController::onLanguageClicked() {
    static constexpr const char* Order[] = {"system", "en", "de", "es"};
    RememberedSettings remembered(GetPlatform().settings, GetPlatform().credentials);
    const auto current = remembered.Language();
    std::size_t next = 0;
    for (std::size_t i = 0; i < std::size(Order); ++i) {
        if (current == Order[i]) {
            next = (i + 1) % std::size(Order);
        }
    }
    remembered.SetLanguage(Order[next]);
    // Comes after the write, because ShowLanguage reads the choice back from the store.
    ShowLanguage();
}

void SettingsController::ShowLanguage() {
    const auto chosen = RememberedSettings(GetPlatform().settings, GetPlatform().credentials).Language();
    if (LanguageCaption != nullptr) {
        LanguageCaption->SetText(LanguageCaptionOf(chosen));
    }
    // The screens were built in the language of the start.
    SetShown(LanguageNote, chosen != Translation::Chosen());
}

void SettingsController::onDeleteAccountClicked() {
    SetShown(DeleteConfirmationMessageBox, true);
}

void SettingsController::onDeleteCancel() {
    SetShown(DeleteConfirmationMessageBox, false);
}

// Closes the question, goes to the login section and then asks for the deletion. The two steps are
// independent: a missing login section is logged and the request still goes out, and a missing
// service still leaves the user at the login section. The outcome of the request is not awaited
// here.
void SettingsController::onDeleteAccountConfirmed() {
    onDeleteCancel();
    if (LoginSection != nullptr) {
        NavigationMain::StartAt(*LoginSection, Object(), false, "");
    } else {
        GetLog().Write("SettingsController: no login section to return to");
    }
    if (auto* account = AccountService()) {
        account->requestDeleteAccount();
    } else {
        GetLog().Write("SettingsController: no account service, the account is not deleted");
    }
}

// Common path of the section buttons. The title also names the missing section in the log, and a
// section that is not set leaves the user on this screen.
void SettingsController::Navigate(GameObject* section, const char* title) {
    if (section == nullptr) {
        GetLog().Write(std::string("SettingsController: no section for ") + title);
        return;
    }
    NavigationMain::NavigateTo(*section, Object(), true, title);
}

} // namespace bf
