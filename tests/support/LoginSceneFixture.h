#pragma once

#include "account/DB.h"
#include "account/Services.h"
#include "app/LoginScreensBuilder.h"
#include "app/SceneShell.h"
#include "match/UpdateRequired.h"
#include "platform/AudioSource.h"
#include "platform/Configuration.h"
#include "platform/Displays.h"
#include "platform/headless/HeadlessEngine.h"
#include "screens/RememberedSettings.h"
#include "sound/SoundManager.h"
#include "support/ClientStatics.h"
#include "support/HttpsTestServer.h"
#include "support/LoopbackPeers.h"
#include "support/SignInReply.h"
#include "support/StepUntil.h"
#include "ui/GenericButton.h"
#include "ui/NavigationHeader.h"
#include "ui/NavigationMain.h"
#include "ui/SinglePlayerMultiPlayerController.h"
#include "ui/TextInputBehaviour.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace bf::test {

// The client's scene on a headless phone with the login, account-creation and claim screens built
// below the screens, the account service and the device registration at a local HTTPS server, a
// sound manager with one music piece, and plain sections standing in for the lobby, the password
// reset and the update screen. Nothing runs until Start(), so a test first fills the stores and
// chooses the server's answers, as a previous run and the service would have.
class LoginSceneFixture : public testing::Test {
    // The server's script comes first: it must outlive the server's threads that read it.
    std::mutex mutex_;
    std::condition_variable gateOpened_;
    std::map<std::string, HttpsTestServer::Reply> answers_;
    std::map<std::string, bool> closed_;

protected:
    using Reply = HttpsTestServer::Reply;

    static constexpr const char* RegisterDevicePath = "/game_register/register_device.php";

    LoginSceneFixture() {
        ResetClientStatics();
        engine.scene.GetInput().SetMobile(true);
        auto& configuration = engine.platform.configuration;
        UseAccountService(configuration, server);
        Answer(RegisterDevicePath, NoUpdate());
        server.SetHandler([this](const HttpsTestServer::Request& request) { return Serve(request); });

        auto& soundObject = engine.scene.CreateObject("SoundManager");
        sound = &soundObject.AddComponent<SoundManager>();
        music = &soundObject.CreateChild("Music");
        music->AddComponent<AudioSource>("level_music", 1.0f, true);
        sound->LevelMusics.push_back({"LevelMusic", music->GetComponent<AudioSource>()});
        for (auto* section : {&lobby, &forgotPassword, &updateObject}) {
            section->SetActive(false);
        }
    }

    ~LoginSceneFixture() override {
        OpenGates();
        Services::ResetInstance();
    }

    // Builds the login screens (the login section shown unless asked otherwise) and runs the first frame.
    void Start(bool loginVisible = true) {
        BuildScreens(loginVisible);
        engine.Step();
    }

    // Builds the login screens without running a frame.
    void BuildScreens(bool loginVisible = true) {
        LoginScreensBuilder::Links links;
        links.LoggedInScreen = &lobby;
        links.ForgotPasswordSection = &forgotPassword;
        links.updateRequiredScreen = &updateScreen;
        links.services = &services;
        links.loginVisible = loginVisible;
        game.StartSection.SetActive(!loginVisible);
        screens.emplace(LoginScreensBuilder::Build(game.Screens, links));
    }

    // Answers every request to a path with this body until told otherwise.
    void Answer(const std::string& path, std::string body) {
        std::lock_guard lock(mutex_);
        answers_[path] = Reply{200, "OK", std::move(body), false};
    }

    // Holds the answers to a path back until OpenGates().
    void CloseGate(const std::string& path) {
        std::lock_guard lock(mutex_);
        closed_[path] = true;
    }
    void OpenGates() {
        {
            std::lock_guard lock(mutex_);
            closed_.clear();
        }
        gateOpened_.notify_all();
    }

    // The requests that reached a path, oldest first.
    std::vector<HttpsTestServer::Request> RequestsTo(const std::string& path) const {
        std::vector<HttpsTestServer::Request> found;
        for (auto& request : server.Requests()) {
            if (request.path == path) {
                found.push_back(request);
            }
        }
        return found;
    }

    // A successful sign-in reply issuing this session string.
    static std::string SignedIn(const std::string& session, const std::string& username = "Ann") {
        return SignInReply(session, username).Json();
    }
    static std::string Refused(const std::string& error) {
        return R"({"hasError":true,"error":")" + error + R"("})";
    }
    // A provider sign-in reply that does not sign in: a name is needed, or the claimed one is taken.
    static std::string NameNeeded() {
        return R"({"hasError":false,"error":"","usernameTaken":false,"usernameNeeded":true})";
    }
    static std::string NameTaken() {
        return R"({"hasError":false,"error":"","usernameTaken":true,"usernameNeeded":false})";
    }
    static std::string NoUpdate() {
        return R"({"hasError":false,"device_id":41,"release_manager":{"update_required":false,"update_url":""}})";
    }
    static std::string UpdateDemanded(const std::string& encodedUrl) {
        return R"({"hasError":false,"device_id":41,"release_manager":{"update_required":true,"update_url":")" +
               encodedUrl + R"("}})";
    }

    // Runs frames until the condition holds (10 s of wall-clock time at most).
    bool StepUntil(const std::function<bool()>& condition, double wallSeconds = 10) {
        return test::StepUntil(engine, condition, wallSeconds);
    }

    // Runs frames until no request of the account service is under way any more.
    bool Settle() {
        return StepUntil([&] { return services.RoutineCount() == 0; });
    }

    // A finger pressed on an object where it is shown and lifted again, one frame each.
    void Tap(const GameObject& object) { engine.Tap(object); }
    void Tap(const GenericButton& button) { Tap(button.Object()); }

    // Presses a field and types the text on the keyboard that opens, then closes the keyboard.
    void Type(const LoginScreensBuilder::Field& field, const std::string& text) {
        const int opened = engine.platform.keyboard.OpenCount();
        Tap(field.object);
        ASSERT_EQ(engine.platform.keyboard.OpenCount(), opened + 1) << field.object.Name() << " did not open";
        engine.platform.keyboard.Last()->SetText(text);
        engine.Step();
        engine.platform.keyboard.Last()->Finish();
        engine.Step();
    }

    RememberedSettings Remembered() { return {engine.platform.settings, engine.platform.credentials}; }

    // The header's title and whether the header is shown.
    std::string HeaderTitle() const { return game.Header.TextField->Text(); }
    bool HeaderShown() const { return game.HeaderBar.ActiveSelf(); }

    // Whether any log line contains the text.
    bool Logged(std::string_view text) const { return engine.platform.log.Contains(text); }

    HttpsTestServer server;
    HeadlessEngine engine;
    SceneShell game{engine.scene};
    GameObject& serviceObject = engine.scene.CreateObject("Services");
    DB& db = serviceObject.AddComponent<DB>();
    Services& services = serviceObject.AddComponent<Services>();
    SoundManager* sound = nullptr;
    GameObject* music = nullptr;
    GameObject& lobby = game.Screens.CreateChild("LobbySection");
    GameObject& forgotPassword = game.Screens.CreateChild("ForgotPasswordSection");
    GameObject& updateObject = game.Screens.CreateChild("UpdateRequiredSection");
    UpdateRequired& updateScreen = updateObject.AddComponent<UpdateRequired>();
    std::optional<LoginScreensBuilder::Objects> screens;

private:
    Reply Serve(const HttpsTestServer::Request& request) {
        std::unique_lock lock(mutex_);
        gateOpened_.wait_for(lock, std::chrono::seconds(10), [&] { return !closed_[request.path]; });
        const auto found = answers_.find(request.path);
        if (found == answers_.end()) {
            return Reply{404, "Not Found", "", false};
        }
        return found->second;
    }
};

} // namespace bf::test
