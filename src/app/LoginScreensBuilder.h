#pragma once

#include "app/SceneKit.h"
#include "platform/GameObject.h"

#include <array>

namespace bf {

class AppleButton;
class FacebookButton;
class GenericButton;
class GoogleButton;
class LoginController;
class RegisterSection;
class Services;
class SocialClaimScreen;
class SocialLoginButton;
class TextInputBehaviour;
class UpdateRequired;

// Builds the login screen, the account-creation screen, the three providers' "Claim username"
// screens and the wait indicator they share under a parent, wired as the screens expect, with
// placeholder art in world units on a portrait screen 15.36 units wide centred on the camera.
class LoginScreensBuilder {
public:
    // Draw orders: screen content, message boxes over it, the wait indicator over everything
    // (the header bar included), so that it keeps touches off the screen while shown.
    static constexpr int ContentOrder = 10;
    static constexpr int MessageBoxOrder = 150;
    static constexpr int LoadingPopupOrder = 200;

    // Screens built elsewhere that these lead to; any may be set later on the components.
    struct Links {
        // The lobby, shown after a sign-in.
        GameObject* LoggedInScreen = nullptr;
        // The password-reset screen.
        GameObject* ForgotPasswordSection = nullptr;
        // The update-required screen.
        UpdateRequired* updateRequiredScreen = nullptr;
        // The account-service client; the client's one instance when null.
        Services* services = nullptr;
        // Whether the login section is shown from the start.
        bool loginVisible = true;
    };

    // A text field: its object (pressing it opens the keyboard) and its behaviour.
    struct Field {
        GameObject& object;
        TextInputBehaviour& input;
    };

    // A message box and its OK button.
    using MessageBox = SceneKit::MessageBox;

    // One provider's sign-in button on the login screen and its claim screen.
    struct Provider {
        SocialLoginButton& button;
        GenericButton& press;
        GameObject& claimSection;
        SocialClaimScreen& claim;
        Field claimName;
        GenericButton& claimButton;
        MessageBox taken;
    };

    // References to what was built; the scene owns all of it.
    struct Objects {
        GameObject& LoadingPopup;

        GameObject& LoginSection;
        LoginController& Login;
        Field Username;
        Field Password;
        GenericButton& LoginButton;
        GenericButton& ForgotPasswordButton;
        GenericButton& CreateAccountButton;
        // Tells why a sign-in (password, token or provider) failed.
        MessageBox LoginError;

        GameObject& RegisterScreen;
        RegisterSection& Register;
        Field RegisterUsername;
        Field RegisterEmail;
        Field RegisterPassword;
        GenericButton& RegisterButton;
        MessageBox Success;
        MessageBox EmailTaken;
        MessageBox UsernameTaken;
        MessageBox PasswordBad;
        MessageBox RequiredFields;

        // Facebook, Google and Apple, in that order.
        std::array<Provider, 3> Providers;
        FacebookButton& Facebook;
        GoogleButton& Google;
        AppleButton& Apple;
    };

    // Builds everything under the parent; only the login section may be shown at first.
    static Objects Build(GameObject& parent, const Links& links);
};

} // namespace bf
