#pragma once

#include "platform/GameObject.h"

#include <vector>

namespace bf {

class BasicCheckbox;
class ChangePasswordController;
class GenericButton;
class ResetPasswordController;
class Services;
class SettingsController;
class TextDisplay;
class TextInputBehaviour;

// Builds the account area's small screens under a parent, each a hidden section with its controller
// and placeholder art: the settings screen with its checkboxes, links and deletion confirmation, the
// ranks list, the password change and the password reset. World units on a portrait screen 15.36
// units wide, centred on the camera. Message boxes and wait indicators cover the whole screen, the
// header too, so that nothing below them can be pressed while they are up.
class SettingsScreensBuilder {
public:
    // Screens built elsewhere that these lead to (either may be set later on the controller), and
    // the account-service client.
    struct Links {
        GameObject* LoginSection = nullptr;
        GameObject* AvatarSelectSection = nullptr;
        Services* services = nullptr;
    };

    // The list of the ten ranks, reached from the settings screen.
    struct RanksListScreen {
        GameObject& Section;
        // One row per rank, rank 0 first, each with its icon, name and lowest points.
        std::vector<GameObject*> Rows;
    };

    // The password-change screen.
    struct ChangePasswordScreen {
        GameObject& Section;
        ChangePasswordController& Controller;
        TextInputBehaviour& CurrentPassword;
        TextInputBehaviour& NewPassword;
        TextInputBehaviour& ConfirmNewPassword;
        // Sends "onPasswordChangeClicked".
        GenericButton& ChangeButton;
        GameObject& PopupLoading;
        GameObject& PopupSuccess;
        // Sends "OnSuccessClickedOk".
        GenericButton& SuccessOkButton;
        GameObject& PopupFail;
        TextDisplay& TextFieldError;
        // Sends "OnFailClickedOk".
        GenericButton& FailOkButton;
    };

    // The password-reset screen, reached from the login screen.
    struct ResetPasswordScreen {
        GameObject& Section;
        ResetPasswordController& Controller;
        TextInputBehaviour& EmailField;
        // Sends "onResetPasswordClicked".
        GenericButton& ResetButton;
        GameObject& MessageBoxForReset;
        // Sends "onMessageClickedOk".
        GenericButton& OkButton;
    };

    // The settings screen, reached from the lobby.
    struct SettingsScreen {
        GameObject& Section;
        SettingsController& Controller;
        GameObject& DarkScreen;
        BasicCheckbox& SoundsCheckbox;
        BasicCheckbox& VibrationsCheckbox;
        // Send "onEditProfileClicked", "onRanksListClicked", "onChangePasswordClicked",
        // "onDeleteAccountClicked" and "onBackClicked".
        GenericButton& EditProfileButton;
        GenericButton& RanksListButton;
        GenericButton& ChangePasswordButton;
        GenericButton& DeleteAccountButton;
        GenericButton& BackButton;
        GameObject& DeleteConfirmationMessageBox;
        // Send "onDeleteAccountConfirmed" and "onDeleteCancel".
        GenericButton& DeleteConfirmButton;
        GenericButton& DeleteCancelButton;
        // Sends "onLanguageClicked": the next language choice.
        GenericButton& LanguageButton;
    };

    // References to what was built; the scene owns all of it.
    struct Objects {
        RanksListScreen RanksList;
        ChangePasswordScreen ChangePassword;
        ResetPasswordScreen ResetPassword;
        SettingsScreen Settings;
    };

    // Builds every screen under the parent, all hidden, and wires the settings screen to the others.
    static Objects Build(GameObject& parent, const Links& links);
};

} // namespace bf
