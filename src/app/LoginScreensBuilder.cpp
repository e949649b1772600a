/*
 * Creates the sign-in and account-creation screens and three provider claim screens under one
 * parent, and joins their components by pointers and message names. Build makes the two main
 * sections and the wait popup first, because the helpers that attach the controllers take
 * references to them. Buttons carry the name of a message and the object that receives it, so a
 * press reaches its controller without a direct call. The popup is shared by every controller
 * here, and the login section's error box is also lent to the provider buttons at the end. Nothing
 * is owned here: the results are references into the scene.
 */
#include "app/LoginScreensBuilder.h"

#include "app/SceneKit.h"
#include "platform/Displays.h"
#include "platform/Translation.h"
#include "screens/AppleButton.h"
#include "screens/FacebookButton.h"
#include "screens/GoogleButton.h"
#include "screens/LoginController.h"
#include "screens/RegisterApple.h"
#include "screens/RegisterFB.h"
#include "screens/RegisterGoogle.h"
#include "screens/RegisterSection.h"
#include "ui/GenericButton.h"
#include "ui/TextInputBehaviour.h"

#include <string>

namespace bf {

namespace {

using Field = LoginScreensBuilder::Field;
using MessageBox = LoginScreensBuilder::MessageBox;
using Provider = LoginScreensBuilder::Provider;

// World units, as are all positions below. The height is also used to place error boxes under a
// field, so changing it moves them too.
constexpr Vector2 FieldSize{11, 1.6f};
constexpr Vector2 WideButton{11, 1.8f};
constexpr int Order = LoginScreensBuilder::ContentOrder;
constexpr int BoxOrder = LoginScreensBuilder::MessageBoxOrder;

// A field that opens the keyboard when pressed, showing a placeholder text while empty.
Field BuildField(GameObject& parent, const std::string& name, float y, const std::string& hint,
                 bool password) {
    // The order passed in is the plain content order, below the Order + 2 given to the main
    // buttons.
    auto& input = SceneKit::TextField(parent, name, {0, y, 0}, FieldSize, hint, password, Order);
    return {input.Object(), input};
}

// A message box whose OK button sends `message` to `target`, naming the box as its argument when
// asked.
MessageBox BuildMessageBox(GameObject& parent, const std::string& name, const std::string& text,
                           GameObject& target, const std::string& message, bool boxAsArgument,
                           float frameY = 0) {
    // With frameY left at 0 the box keeps the default place; callers tied to a field pass a height
    // from SceneKit::FrameYBelow.
    auto built = SceneKit::OkBox(parent, name, text, target, message, BoxOrder, frameY);
    if (boxAsArgument) {
        // Lets one handler serve several boxes: the account screen's four error boxes all send
        // onErrorOkClicked, and the argument tells which one was pressed.
        built.ok.broadcastParamsObject = &built.box;
    }
    return built;
}

// Attaches the login controller and passes on the caller's links, which may still be null here and
// be set later on the component. The text inputs, the error box and the account-creation section
// are not known yet; Build fills them in once they exist.
LoginController& AddLogin(GameObject& section, GameObject& popup, const LoginScreensBuilder::Links& links) {
    auto& login = section.AddComponent<LoginController>();
    login.LoggedInScreen = links.LoggedInScreen;
    login.ForgotPasswordSection = links.ForgotPasswordSection;
    login.updateRequiredScreen = links.updateRequiredScreen;
    login.httpsServices = links.services;
    login.LoadingPopup = &popup;
    return login;
}

// Attaches the account-creation component with only its service and wait popup. Its inputs, button
// and message boxes are assigned in Build after they are made.
RegisterSection& AddRegister(GameObject& section, GameObject& popup, Services* services) {
    auto& screen = section.AddComponent<RegisterSection>();
    screen.services = services;
    screen.LoadingPopup = &popup;
    return screen;
}

// One provider's login button and claim screen, told once for the three providers.
template <typename Button, typename Claim>
Provider BuildProvider(GameObject& loginSection, GameObject& parent, GameObject& popup,
                       const std::string& name, float y, const LoginScreensBuilder::Links& links) {
    // The login section and the empty message are placeholders: the real receiver is a component
    // on the button's own object, which cannot be added until that object exists.
    auto& press =
        SceneKit::Button(loginSection, name + "Button", {0, y, 0}, WideButton,
                         Fill(Tr("Sign in with {provider}"), {{"provider", name}}), loginSection, "");
    auto& button = press.Object().template AddComponent<Button>();
    // Retargets the press to the button's own object, where the provider component was just added.
    // The message name comes from that component, so this template needs no branch for each
    // provider.
    press.target = &press.Object();
    press.broadcastMessage = std::string(button.Names().loginClickMessage);
    button.LoadingPopup = &popup;
    button.services = links.services;
    button.LoggedInScreen = links.LoggedInScreen;
    button.currentSection = &loginSection;

    // Starts hidden; the provider button gets a pointer to it below. For "Google" the object is
    // called ClaimUsernameGoogleSection.
    auto& section = SceneKit::Screen(parent, "ClaimUsername" + name + "Section", false);
    SceneKit::Label(section, "Title", {0, 6, 0}, Tr("Choose the name other players will see"), 0.6f, Order,
                    12);
    auto& claim = section.template AddComponent<Claim>();
    // Shared by the field and the box below it, so that moving the field moves its error box
    // along.
    constexpr float fieldY = 3;
    auto field = BuildField(section, "Username", fieldY, Tr("User name"), false);
    // The claim component must be added before this, since it supplies the name of the message
    // that the button sends to the section.
    auto& claimButton = SceneKit::Button(section, "ClaimButton", {0, 0.5f, 0}, WideButton, Tr("Claim"),
                                         section, std::string(claim.Names().claimClickMessage), Order + 2);
    // This is the claim screen's only message box, so its OK message needs no argument to say
    // which box it was.
    auto taken =
        BuildMessageBox(section, "MessageBoxUsernameTaken", Tr("That name is taken. Try another one."),
                        section, "onErrorOkClicked", false, SceneKit::FrameYBelow(fieldY, FieldSize.y));
    // Relies on the box having a child named "Text" that carries a TextDisplay; the lookup is
    // dereferenced without a check.
    claim.messageText = taken.box.Find("Text")->GetComponent<TextDisplay>();
    claim.services = links.services;
    claim.messageBoxUsernameTaken = &taken.box;
    claim.username_txt = &field.input;
    claim.LoadingPopup = &popup;
    claim.LoggedInScreen = links.LoggedInScreen;
    // Connects the two halves: the button sits on the login section, while its claim screen is a
    // separate section under the common parent.
    button.ClaimScreen = &section;
    // Filled by position, so this order must match the members of Provider. The concrete button
    // and claim types bind to references to their base classes here.
    return {button, press, section, claim, field, claimButton, taken};
}

} // namespace

// Works in stages: sections and popup, login controls, account-creation controls, providers, and
// last the error box shared with the providers. Each pointer is assigned after its object has been
// made, so moving a block up can break a later reference.
LoginScreensBuilder::Objects LoginScreensBuilder::Build(GameObject& parent, const Links& links) {
    auto& login = SceneKit::Screen(parent, "LoginSection", links.loginVisible);
    auto& registerScreen = SceneKit::Screen(parent, "CreateAccountSection", false);
    // Drawn over every section, the header bar included.
    auto& popup = SceneKit::WaitPopup(parent, "LoadingPopup", Tr("Please wait..."),
                                      LoginScreensBuilder::LoadingPopupOrder);

    // The account-creation section already exists at this point, though still without content, so
    // the controller can be pointed at it straight away.
    auto& controller = AddLogin(login, popup, links);
    controller.CreateAccountSection = &registerScreen;
    SceneKit::Label(login, "Title", {0, 9.5f, 0}, "Brinefleet", 1.2f, Order);
    auto username = BuildField(login, "Username", 7, Tr("User name or e-mail"), false);
    auto password = BuildField(login, "Password", 5, Tr("Password"), true);
    controller.UsernameTextInput = &username.input;
    controller.PasswordTextInput = &password.input;
    // onLoginClicked goes to the login section, the object that carries the controller. The name
    // is matched as text, so a rename here must be made in the receiver as well.
    auto& loginButton = SceneKit::Button(login, "LoginButton", {0, 2.8f, 0}, WideButton, Tr("Log in"), login,
                                         "onLoginClicked", Order + 2);
    // Wide enough for both captions at the body size: neither is drawn smaller than the other.
    auto& forgot = SceneKit::Button(login, "ForgotPasswordButton", {-3.5f, 0.8f, 0}, {6.6f, 1.4f},
                                    Tr("Forgot password?"), login, "onForgotPasswordClicked", Order + 2);
    // Mirrors the forgotten-password button: centres at -3.5 and 3.5 with a width of 6.6 span -6.8
    // to -0.2 and 0.2 to 6.8, leaving a gap of 0.4 between them.
    auto& create = SceneKit::Button(login, "CreateAccountButton", {3.5f, 0.8f, 0}, {6.6f, 1.4f},
                                    Tr("Create account"), login, "onCreateAccountClicked", Order + 2);
    // Built with no text, because the message depends on the failure; the text display is handed
    // out as ErrorText for that purpose.
    auto loginError =
        BuildMessageBox(login, "MessageBoxLoginError", "", login, "onLoginErrorOkClicked", false);
    controller.ErrorBox = &loginError.box;
    controller.ErrorText = loginError.box.Find("Text")->GetComponent<TextDisplay>();

    auto& screen = AddRegister(registerScreen, popup, links.services);
    // Named because each height serves twice, for a field and for its error box. Steps of 2 with
    // fields 1.6 high leave 0.4 between neighbours.
    constexpr float nameY = 6;
    constexpr float emailY = 4;
    constexpr float passwordY = 2;
    auto newName = BuildField(registerScreen, "Username", nameY, Tr("User name"), false);
    auto newEmail = BuildField(registerScreen, "Email", emailY, Tr("E-mail address"), false);
    auto newPassword = BuildField(registerScreen, "Password", passwordY, Tr("Password"), true);
    screen.username_txt = &newName.input;
    screen.email_txt = &newEmail.input;
    screen.password_txt = &newPassword.input;
    auto& registerButton =
        SceneKit::Button(registerScreen, "RegisterButton", {0, -0.5f, 0}, WideButton, Tr("Create account"),
                         registerScreen, "onRegisterClicked", Order + 2);
    // The screen takes the button's scene object, not its GenericButton component.
    screen.RegisterBtn = &registerButton.Object();
    auto success =
        BuildMessageBox(registerScreen, "MessageBoxSuccess", Tr("Your account is ready. Log in to play."),
                        registerScreen, "onRegisterSuccessOkClicked", true);
    // Each error box shows the service's text, by the field it concerns and below it.
    const auto below = [](float y) { return SceneKit::FrameYBelow(y, FieldSize.y); };
    auto emailTaken = BuildMessageBox(registerScreen, "MessageBoxEmailTaken",
                                      Tr("That e-mail address already has an account."), registerScreen,
                                      "onErrorOkClicked", true, below(emailY));
    auto usernameTaken =
        BuildMessageBox(registerScreen, "MessageBoxUsernameTaken", Tr("That user name is taken."),
                        registerScreen, "onErrorOkClicked", true, below(nameY));
    auto passwordBad =
        BuildMessageBox(registerScreen, "MessageBoxPasswordBad", Tr("Choose a stronger password."),
                        registerScreen, "onErrorOkClicked", true, below(passwordY));
    // Missing entries belong to no single field, so this box goes below the password field, the
    // lowest of the three, and shares its place with the password error.
    auto required =
        BuildMessageBox(registerScreen, "MessageBoxRequiredFields", Tr("Please fill in every field."),
                        registerScreen, "onErrorOkClicked", true, below(passwordY));
    screen.messageBoxSuccess = &success.box;
    screen.messageBoxEmailTaken = &emailTaken.box;
    screen.messageBoxUsernameTaken = &usernameTaken.box;
    screen.messageBoxPasswordBad = &passwordBad.box;
    screen.messageBoxRequiredFields = &required.box;

    // The order is fixed: the casts in the return statement and the Providers array both depend on
    // it. Each name becomes part of the object names and of the caption, as in "Sign in with
    // Google". Heights step by 2.2 for buttons 1.8 high, again leaving 0.4.
    std::array<Provider, 3> providers{
        BuildProvider<FacebookButton, RegisterFB>(login, parent, popup, "Facebook", -2.5f, links),
        BuildProvider<GoogleButton, RegisterGoogle>(login, parent, popup, "Google", -4.7f, links),
        BuildProvider<AppleButton, RegisterApple>(login, parent, popup, "Apple", -6.9f, links),
    };
    // Provider failures appear in the same box as password failures. BuildProvider has no access
    // to that box, so the pointers are copied from the controller once it has them.
    for (auto& provider : providers) {
        provider.button.ErrorBox = controller.ErrorBox;
        provider.button.ErrorText = controller.ErrorText;
    }

    // Filled by position in the order in which Objects declares its members. The static casts
    // recover the concrete button types without a run-time check, so each index must match the
    // type given to BuildProvider above.
    return Objects{popup,
                   login,
                   controller,
                   username,
                   password,
                   loginButton,
                   forgot,
                   create,
                   loginError,
                   registerScreen,
                   screen,
                   newName,
                   newEmail,
                   newPassword,
                   registerButton,
                   success,
                   emailTaken,
                   usernameTaken,
                   passwordBad,
                   required,
                   providers,
                   static_cast<FacebookButton&>(providers[0].button),
                   static_cast<GoogleButton&>(providers[1].button),
                   static_cast<AppleButton&>(providers[2].button)};
}

} // namespace bf
