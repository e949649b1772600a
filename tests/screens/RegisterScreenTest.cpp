/*
 * Fills in and sends the registration form against a scripted service and checks which message box
 * answers, with what text, and where its OK leads. SetUp starts the scene and opens the form, so
 * what a test remembers or answers afterwards comes too late to affect the start. Register then
 * runs one whole exchange, with the reply held back long enough to see the waiting state, and
 * ShownBoxes names the boxes left open. The box is picked by words in the service's English text,
 * while the text it shows may be translated or have the password taken out.
 */
#include "support/LoginSceneFixture.h"

#include "platform/Displays.h"
#include "screens/RegisterSection.h"
#include "support/LanguageForTest.h"

namespace bf::test {
namespace {

constexpr const char* RegisterPath = "/register.php";

class RegisterScreen : public LoginSceneFixture {
protected:
    void SetUp() override {
        Start();
        Tap(screens->CreateAccountButton);
        ASSERT_TRUE(screens->RegisterScreen.ActiveSelf());
    }

    // The message boxes, by name, that are shown.
    std::vector<std::string> ShownBoxes() {
        // Returning names lets a test compare with a list of one, which fails when no box, the
        // wrong box or a second box is open.
        std::vector<std::string> shown;
        for (auto* box : {&screens->Success, &screens->EmailTaken, &screens->UsernameTaken,
                          &screens->PasswordBad, &screens->RequiredFields}) {
            if (box->box.ActiveSelf()) {
                shown.push_back(box->box.Name());
            }
        }
        return shown;
    }

    static std::string TextOf(const LoginScreensBuilder::MessageBox& box) {
        return box.box.Find("Text")->GetComponent<TextDisplay>()->Text();
    }

    // Presses the register button and waits for the reply to be handled.
    void Register() {
        // A test may call this several times, so the wait is for one more request than before. The
        // gate keeps the reply away until the hidden button and the popup have been checked.
        const auto before = RequestsTo(RegisterPath).size();
        CloseGate(RegisterPath);
        Tap(screens->RegisterButton);
        EXPECT_FALSE(screens->RegisterButton.Object().ActiveSelf());
        EXPECT_TRUE(screens->LoadingPopup.ActiveSelf());
        OpenGates();
        ASSERT_TRUE(StepUntil([&] { return RequestsTo(RegisterPath).size() == before + 1; }));
        ASSERT_TRUE(Settle());
        EXPECT_TRUE(screens->RegisterButton.Object().ActiveSelf());
        EXPECT_FALSE(screens->LoadingPopup.ActiveSelf());
    }
};

TEST_F(RegisterScreen, TheTypedFieldsAreSentAndARefusalPicksItsBoxByTheFirstWordItContains) {
    using Box = LoginScreensBuilder::MessageBox LoginScreensBuilder::Objects::*;
    struct Case {
        const char* error;
        Box box;
    };
    using O = LoginScreensBuilder::Objects;
    // The words are looked for in a fixed order, email, username, password, wherever they stand:
    // "username and email are both taken" picks the email box. Capitals count, so "Email is not
    // valid" matches none of them and falls to the required-fields box.
    const Case cases[] = {
        {"This email is already registered", &O::EmailTaken},
        {"username and email are both taken", &O::EmailTaken},
        {"That username is taken", &O::UsernameTaken},
        {"username or password too short", &O::UsernameTaken},
        {"The password needs 8 characters", &O::PasswordBad},
        {"Email is not valid", &O::RequiredFields},
        {"Username taken", &O::RequiredFields},
        {"", &O::RequiredFields},
    };
    Type(screens->RegisterUsername, "Bo");
    Type(screens->RegisterEmail, "bo@example.com");
    Type(screens->RegisterPassword, "pw-bo-1");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        Answer(RegisterPath, Refused(c.error));
        Register();
        // c.box is a pointer to a member, which lets the table name boxes without an object; here
        // it is applied to the built screens.
        const auto& box = (*screens).*c.box;
        EXPECT_EQ(ShownBoxes(), std::vector<std::string>{box.box.Name()});
        EXPECT_EQ(TextOf(box), *c.error != '\0' ? c.error : "Could not reach the server.")
            << "the box shows the service's own text";
        EXPECT_TRUE(Logged(std::string("!!!!!!!!!!! ") + c.error));
        Tap(box.ok);
        EXPECT_TRUE(ShownBoxes().empty());
        EXPECT_TRUE(screens->RegisterScreen.ActiveSelf());
    }
    const auto sent = RequestsTo(RegisterPath);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0].FieldNames(), (std::vector<std::string>{"email", "password", "username"}));
    EXPECT_EQ(sent[0].Field("email"), "bo@example.com");
    EXPECT_EQ(sent[0].Field("password"), "pw-bo-1");
    EXPECT_EQ(sent[0].Field("username"), "Bo");
}

// The form does no checking of its own: untouched fields are sent and the judgement is left to the
// service.
TEST_F(RegisterScreen, EmptyFieldsAreSentAsTheyAreAndAFailedExchangeShowsTheRequiredFieldsBox) {
    // No answer for the path: the exchange fails with a 404 and an empty body.
    Register();
    const auto sent = RequestsTo(RegisterPath);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Field("username"), "");
    EXPECT_EQ(ShownBoxes(), std::vector<std::string>{"MessageBoxRequiredFields"});
    EXPECT_EQ(TextOf(screens->RequiredFields), "Could not reach the server.");
}

// The box is chosen by the words of the service's English text; the box shows it translated.
TEST_F(RegisterScreen, InAnotherLanguageTheBoxIsChosenByTheEnglishTextAndShowsItTranslated) {
    // Named so that it lives, and the language with it, until the end of the test.
    const test::LanguageForTest spanish("es");
    struct Case {
        const char* error;
        const LoginScreensBuilder::MessageBox& box;
        const char* shown;
    };
    // The third text holds none of the three words, so it goes to the required-fields box; its 30
    // is carried over into the translation.
    const Case cases[] = {
        {"This email address is already registered.", screens->EmailTaken, "Este correo ya está registrado."},
        {"The password must be at least 8 characters long.", screens->PasswordBad,
         "La contraseña debe tener al menos 8 caracteres."},
        {"Too many failed sign-ins. Try again in 30 seconds.", screens->RequiredFields,
         "Demasiados intentos fallidos. Inténtalo de nuevo en 30 segundos."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        Answer(RegisterPath, Refused(c.error));
        Register();
        ASSERT_EQ(ShownBoxes(), std::vector<std::string>{c.box.box.Name()});
        EXPECT_EQ(TextOf(c.box), c.shown);
        EXPECT_TRUE(Logged(std::string("!!!!!!!!!!! ") + c.error)) << "the log keeps the service's own words";
        Tap(c.box.ok);
    }
}

// The service's texts for the three fields (as this project's service words them), each shown in
// the box of its field, which stands below that field and leaves it in view.
TEST_F(RegisterScreen, EachFieldsBoxShowsTheServicesTextBelowItsFieldWithoutCoveringIt) {
    struct Case {
        const char* error;
        const LoginScreensBuilder::MessageBox& box;
        const LoginScreensBuilder::Field& field;
    };
    const Case cases[] = {
        {"The email address is not valid.", screens->EmailTaken, screens->RegisterEmail},
        {"The password must be at least 8 characters long.", screens->PasswordBad, screens->RegisterPassword},
        {"This username is already taken.", screens->UsernameTaken, screens->RegisterUsername},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        Answer(RegisterPath, Refused(c.error));
        Register();
        ASSERT_EQ(ShownBoxes(), std::vector<std::string>{c.box.box.Name()});
        EXPECT_EQ(TextOf(c.box), c.error);
        const auto* frame = c.box.box.Find("Frame");
        // Position is taken as an object's centre with y growing upwards, so half the height is
        // added for the top edge and taken away for the bottom one.
        const float frameTop = frame->Position().y + frame->GetComponent<ImageDisplay>()->Size().y / 2;
        const float fieldBottom =
            c.field.object.Position().y - c.field.object.GetComponent<ImageDisplay>()->Size().y / 2;
        // The two checks together put the frame's top edge less than one unit under the field.
        EXPECT_LT(frameTop, fieldBottom);
        EXPECT_GT(frameTop, fieldBottom - 1) << "close below its field";
        Tap(c.box.ok);
    }
}

TEST_F(RegisterScreen, ARefusalThatEchoesThePasswordIsLoggedWithoutIt) {
    Type(screens->RegisterPassword, "Hunter-2-secret");
    Answer(RegisterPath, Refused("password Hunter-2-secret is too common"));
    Register();
    EXPECT_EQ(ShownBoxes(), std::vector<std::string>{"MessageBoxPasswordBad"});
    // The words before the password are still logged, so the entry loses the password and is not
    // dropped as a whole.
    EXPECT_TRUE(Logged("!!!!!!!!!!! password "));
    EXPECT_FALSE(Logged("Hunter-2-secret"));
    EXPECT_EQ(TextOf(screens->PasswordBad).find("Hunter-2-secret"), std::string::npos) << "nor shown";
}

TEST_F(RegisterScreen, ASuccessShowsItsBoxLeavesTheTokenAloneAndItsOkReturnsToTheLogin) {
    // Set after the scene has started, so no token sign-in is tried; it is there to show that the
    // session in the reply does not replace it.
    Remembered().SetLoginToken("kept-token");
    Type(screens->RegisterUsername, "Bo");
    Answer(RegisterPath, R"({"hasError":false,"error":"","session":"new-session","activated":true})");
    Register();
    EXPECT_EQ(ShownBoxes(), std::vector<std::string>{"MessageBoxSuccess"});
    EXPECT_EQ(Remembered().LoginToken(), "kept-token");
    // Unlike the OK of the refusal boxes, this one leaves the form. The player still has to sign
    // in, as no login request follows.
    Tap(screens->Success.ok);
    EXPECT_TRUE(ShownBoxes().empty());
    EXPECT_TRUE(screens->LoginSection.ActiveSelf());
    EXPECT_FALSE(screens->RegisterScreen.ActiveSelf());
    EXPECT_FALSE(HeaderShown());
    EXPECT_FALSE(lobby.ActiveSelf());
    EXPECT_TRUE(RequestsTo("/login.php").empty());
}

} // namespace
} // namespace bf::test
