#pragma once

#include "platform/Component.h"
#include "platform/Event.h"
#include "ui/CheckboxEventArgs.h"

#include <string>
#include <utility>
#include <vector>

namespace bf {

class BasicCheckbox;
class GameObject;
class Services;
class TextDisplay;

// The settings screen, on its section: the sound and vibration checkboxes, the links to the avatar
// choice, the ranks list and the password change, and the deletion of the account. Registers the
// button messages named after its handlers ("onBackClicked", "onEditProfileClicked",
// "onRanksListClicked", "onChangePasswordClicked", "onDeleteAccountClicked", "onDeleteCancel",
// "onDeleteAccountConfirmed").
class SettingsController : public Component {
public:
    // Whether the screen shows its dark backdrop; nothing in the client sets it.
    static bool IsModal;

    // Dark backdrop behind the screen; set up by the scene.
    GameObject* DarkScreen = nullptr;
    // The screens this one leads to; set up by the scene.
    GameObject* AvatarSelectSection = nullptr;
    GameObject* RanksListSection = nullptr;
    GameObject* ChangePasswordSection = nullptr;
    // The two checkboxes; set up by the scene.
    BasicCheckbox* soundsCheckbox = nullptr;
    BasicCheckbox* vibrationsCheckbox = nullptr;
    // What shows the vibration choice (its checkbox and caption), shown only on a device that can
    // vibrate; set up by the scene.
    std::vector<GameObject*> VibrationElements;
    // The rows above and below the vibration choice (a foot that stays where it is, like the Back
    // button, is in neither), and the height of the choice's row. Where the choice is hidden the
    // rows close up on its place by half that height each, so the column keeps even gaps and stays
    // centred; set up by the scene.
    std::vector<GameObject*> RowsAboveVibrations;
    std::vector<GameObject*> RowsBelowVibrations;
    float VibrationRowHeight = 0;
    // Asks the user to confirm the deletion of the account; set up by the scene.
    GameObject* DeleteConfirmationMessageBox = nullptr;
    // The login screen, where a deleted account leads; set up by the scene.
    GameObject* LoginSection = nullptr;
    // The account-service client, set by the scene.
    Services* services = nullptr;
    // The language button's caption, and the note that a new choice shows at the next start; set
    // up by the scene.
    TextDisplay* LanguageCaption = nullptr;
    GameObject* LanguageNote = nullptr;

    // Registers the buttons' handlers.
    SettingsController();

    // The account-service client in use, or null when there is none.
    Services* AccountService() const;

    // Switches sound and the music with the new state, remembers "on" or "off" and saves at once.
    void SoundsCheckboxOnOnToggle(BasicCheckbox& sender, const CheckboxEventArgs& e);
    // Vibration is neither applied nor remembered: only the checkbox's own display changes.
    void VibrationsCheckboxOnOnToggle(BasicCheckbox& sender, const CheckboxEventArgs& e);

    // Goes back a screen.
    void onBackClicked();
    // Go to the avatar choice, the ranks list and the password change, with the header shown.
    void onEditProfileClicked();
    void onRanksListClicked();
    void onChangePasswordClicked();
    // Remembers the next language choice (System, English, Deutsch, Español and round again),
    // which the texts take at the next start.
    void onLanguageClicked();
    // The language button's caption for a choice ("system", "en", "de", "es").
    static std::string LanguageCaptionOf(const std::string& language);

    // Shows the deletion confirmation.
    void onDeleteAccountClicked();
    // Hides the deletion confirmation.
    void onDeleteCancel();
    // Hides the confirmation, starts a new history at the login screen and only then asks for the
    // deletion; the
    // result is not awaited and the remembered values stay as they are.
    void onDeleteAccountConfirmed();

protected:
    // Subscribes to both checkboxes and clears the sound checkbox when "Sound" is "off".
    void OnCreated() override;
    // Shows the backdrop only when IsModal, and the vibration choice only where the device vibrates.
    void OnShown() override;
    // Leaves the checkboxes' events.
    void OnDestroyed() override;

private:
    void Navigate(GameObject* section, const char* title);
    // Writes the remembered language choice on its button, with the note when it is not the one
    // the texts are in.
    void ShowLanguage();
    // Places the rows round the vibration choice for whether it shows.
    void CloseUpRows(bool vibrationsShown);

    // Where each row round the vibration choice stands with the choice shown, taken before the
    // first layout.
    std::vector<std::pair<GameObject*, float>> rowHomes_;

    Event<BasicCheckbox&, const CheckboxEventArgs&>::Subscription soundsSubscription_;
    Event<BasicCheckbox&, const CheckboxEventArgs&>::Subscription vibrationsSubscription_;
};

} // namespace bf
