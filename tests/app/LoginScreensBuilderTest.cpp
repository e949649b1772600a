/*
 * Runs the login and registration screens against a test account service and checks sign-in,
 * layout and the wait indicator. The first test has the service echo the client's secrets and then
 * searches the whole log for them. The layout test compares hit shapes as rectangles in scene
 * units, and the last one holds a reply back to keep the wait indicator up. Stored credentials and
 * server answers are set before Start, so that the screens find them from their first frame.
 */
#include "support/LoginSceneFixture.h"

#include "app/SceneKit.h"
#include "platform/Scene.h"
#include "platform/Shape.h"

#include <nlohmann/json.hpp>

namespace bf::test {
namespace {

using LoginScreensBuilderTest = LoginSceneFixture;

// Echoes every field the client sent, as a careless or hostile service might.
std::string Echo(const HttpsTestServer::Request& request) {
    std::string echo;
    for (const auto& [name, value] : request.Fields()) {
        echo += name + "=" + value + " ";
    }
    // The result is a quoted JSON string, which is escaped again when the reply is dumped. The
    // test's secrets consist of letters, digits and hyphens, so they pass through both steps
    // unchanged and a search can find them.
    return nlohmann::json(echo).dump();
}

TEST_F(LoginScreensBuilderTest, StartUpSignsInWithTheRememberedTokenAndNoLogLineHoldsASecret) {
    const std::string password = "Pw-Secret-31";
    const std::string token = "Token-Secret-42";
    const std::string session = "Session-Secret-53";
    Remembered().SetUsername("ann", SaveNow::Yes);
    Remembered().SetPassword(password);
    Remembered().SetLoginToken(token);
    server.SetHandler([&](const HttpsTestServer::Request& request) {
        if (request.path == "/login_via_token.php") {
            auto reply = nlohmann::json::parse(SignedIn(session));
            reply["debug"] = Echo(request);
            return Reply{200, "OK", reply.dump(), false};
        }
        if (request.path == RegisterDevicePath) {
            return Reply{200, "OK", NoUpdate(), false};
        }
        // A request to any path not named above gets a 404.
        return Reply{404, "Not Found", "", false};
    });

    Start();
    screens->LoginSection.SendMessageDown("onEnable");
    ASSERT_TRUE(StepUntil([&] { return lobby.ActiveSelf(); }));
    ASSERT_TRUE(StepUntil([&] { return RequestsTo(RegisterDevicePath).size() == 1; }));
    ASSERT_TRUE(Settle());

    EXPECT_EQ(services.sessionString, session);
    // The session string replaces the remembered token, so the next start would sign in with
    // "Session-Secret-53".
    EXPECT_EQ(Remembered().LoginToken(), session);
    EXPECT_EQ(RequestsTo("/login_via_token.php").at(0).Field("token"), token);
    EXPECT_FALSE(screens->LoadingPopup.ActiveSelf());
    const auto lines = engine.platform.log.Lines();
    // With an empty log the search below would pass without having looked at anything.
    ASSERT_FALSE(lines.empty());
    for (const auto& line : lines) {
        for (const auto* secret : {&password, &token, &session}) {
            EXPECT_EQ(line.find(*secret), std::string::npos) << line;
        }
    }
}

// The rectangle a button's hit shape covers in the scene.
struct Rect {
    float left, right, bottom, top;
    bool Overlaps(const Rect& other) const {
        // The comparisons are strict, so rectangles that merely share an edge do not overlap:
        // spans 0 to 2 and 2 to 4 fail on 2 < 2.
        return left < other.right && other.left < right && bottom < other.top && other.bottom < top;
    }
};

Rect RectOf(const GameObject& object) {
    // The object must carry a BoxShape2D, since the pointer is used unchecked; the shape is taken
    // as centred on the object's position.
    const auto size = object.GetComponent<BoxShape2D>()->Size();
    const auto centre = object.Position();
    return {centre.x - size.x / 2, centre.x + size.x / 2, centre.y - size.y / 2, centre.y + size.y / 2};
}

TEST_F(LoginScreensBuilderTest, EveryControlOfEachScreenFitsTheScreenBelowTheHeaderWithoutOverlapping) {
    Start();
    std::vector<std::pair<std::string, std::vector<const GameObject*>>> screensControls{
        {"login",
         {&screens->Username.object, &screens->Password.object, &screens->LoginButton.Object(),
          &screens->ForgotPasswordButton.Object(), &screens->CreateAccountButton.Object(),
          &screens->Providers[0].press.Object(), &screens->Providers[1].press.Object(),
          &screens->Providers[2].press.Object()}},
        {"register",
         {&screens->RegisterUsername.object, &screens->RegisterEmail.object,
          &screens->RegisterPassword.object, &screens->RegisterButton.Object()}},
    };
    for (const auto& provider : screens->Providers) {
        screensControls.push_back(
            {provider.claimSection.Name(), {&provider.claimName.object, &provider.claimButton.Object()}});
    }
    // The visible height of a 9:16 portrait screen 15.36 units wide, less the header bar.
    const float halfWidth = SceneKit::ScreenWidth / 2;
    // 15.36 * 16 / 9 / 2 is about 13.65, so with 2 units kept for the header no control may reach
    // above about 11.65.
    const float halfHeight = SceneKit::ScreenWidth * 16 / 9 / 2;
    for (const auto& [name, controls] : screensControls) {
        SCOPED_TRACE(name);
        for (std::size_t i = 0; i < controls.size(); ++i) {
            const auto rect = RectOf(*controls[i]);
            EXPECT_GE(rect.left, -halfWidth) << controls[i]->Name();
            EXPECT_LE(rect.right, halfWidth) << controls[i]->Name();
            EXPECT_GE(rect.bottom, -halfHeight) << controls[i]->Name();
            EXPECT_LE(rect.top, halfHeight - 2) << controls[i]->Name();
            // Starting at i + 1 compares each pair once and never a control with itself; the eight
            // login controls make 28 pairs.
            for (std::size_t j = i + 1; j < controls.size(); ++j) {
                EXPECT_FALSE(rect.Overlaps(RectOf(*controls[j])))
                    << controls[i]->Name() << " and " << controls[j]->Name();
            }
        }
    }
    // Where the login screen is shown, a touch at the middle of a control reaches that control.
    for (const auto* control : screensControls[0].second) {
        const auto centre = control->Position();
        const auto* shape = engine.scene.ShapeAt({centre.x, centre.y});
        ASSERT_NE(shape, nullptr) << control->Name();
        EXPECT_EQ(&shape->Object(), control);
    }
}

TEST_F(LoginScreensBuilderTest, TheWaitIndicatorAlsoCoversTheHeadersBackButton) {
    Answer("/register.php", Refused("username taken"));
    // The closed gate holds the answer back, which keeps the wait indicator up while the back
    // button is tried.
    CloseGate("/register.php");
    Start();
    Tap(screens->CreateAccountButton);
    // The header has to be showing, or a touch that does nothing would prove nothing about the
    // indicator.
    ASSERT_TRUE(HeaderShown());
    Tap(screens->RegisterButton);
    ASSERT_TRUE(screens->LoadingPopup.ActiveSelf());
    Tap(*game.Header.BackButton);
    EXPECT_TRUE(screens->RegisterScreen.ActiveSelf());
    EXPECT_FALSE(screens->LoginSection.ActiveSelf());
    // Once let through, the refusal still brings up its message, so the touch on the back button
    // did not disturb the pending request.
    OpenGates();
    ASSERT_TRUE(StepUntil([&] { return screens->UsernameTaken.box.ActiveSelf(); }));
}

} // namespace
} // namespace bf::test
