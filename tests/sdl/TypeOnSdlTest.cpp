/*
 * Builds the whole client on an SDL test platform, switches it from the start section to the login
 * section, and compares the font sizes of two button captions with each other and with the body
 * size.
 */
#include "app/GameScene.h"
#include "platform/Displays.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "sdl/SdlDriver.h"
#include "sdl/SdlTestPlatform.h"
#include "support/ClientStatics.h"
#include "ui/GenericButton.h"
#include "ui/NavigationMain.h"
#include "ui/TypeScale.h"

#include <gtest/gtest.h>

#include <optional>

namespace bf {
namespace {

// The login screen with the window's real font: the captions that shrink to fit their buttons.
TEST(TypeOnSdl, TheLoginScreensSmallButtonsDrawTheirCaptionsAlikeAndReadable) {
    test::ResetClientStatics();
    test::SdlTestPlatform platform;
    Scene scene{platform.Services()};
    std::optional<GameScene> client;
    client.emplace(scene);
    test::SdlDriver driver{*platform.sdl, scene};
    driver.Step();
    // Navigation is called directly, with no click; the sizes are read only after three more
    // frames have run.
    NavigationMain::NavigateTo(client->Login->LoginSection, client->StartSection, false, "");
    driver.Step(3);
    const auto caption = [](const GenericButton& button) {
        return button.Object().Find("Caption")->GetComponent<TextDisplay>()->fontSize;
    };
    const float forgot = caption(client->Login->ForgotPasswordButton);
    const float create = caption(client->Login->CreateAccountButton);
    EXPECT_GE(forgot, create) << "\"Forgot password?\" is not drawn smaller than \"Create account\"";
    EXPECT_FLOAT_EQ(forgot, TypeScale::Body) << "both fit at the body size";
    EXPECT_FLOAT_EQ(create, TypeScale::Body);
    // Locals are destroyed in reverse order, so without this the driver would go before the
    // client; the reset ends the client while driver, scene and platform still exist.
    client.reset();
}

} // namespace
} // namespace bf
