#pragma once

#include "account/DB.h"
#include "account/Services.h"
#include "app/SceneKit.h"
#include "app/SceneShell.h"
#include "platform/AudioSource.h"
#include "platform/Configuration.h"
#include "platform/Displays.h"
#include "platform/Scene.h"
#include "platform/Shape.h"
#include "platform/headless/HeadlessEngine.h"
#include "sound/SoundManager.h"
#include "support/ClientStatics.h"
#include "support/HttpsTestServer.h"
#include "support/StepUntil.h"
#include "ui/GenericButton.h"
#include "ui/NavigationHeader.h"
#include "ui/NavigationMain.h"
#include "ui/TextInputBehaviour.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>

namespace bf::test {

// The client's scene on a headless phone, as at the start of a fresh process, with the account
// service at a local HTTPS server and a user signed in, a sound manager with one music player, and
// helpers that touch and type as a user does. Screens under test are built below game.Screens.
class AccountScreensScene : public testing::Test {
protected:
    AccountScreensScene() {
        ResetClientStatics();
        engine.scene.GetInput().SetMobile(true);
        auto& configuration = engine.platform.configuration;
        configuration.Set(Configuration::AccountServiceUrl, server.BaseUrl());
        configuration.Set(Configuration::HttpCaBundle, HttpsTestServer::CaBundlePath());
        server.ReplyWith({200, "OK", R"({"hasError":false})"});

        auto& account = engine.scene.CreateObject("Services");
        account.AddComponent<DB>();
        services = &account.AddComponent<Services>();
        services->email = "ann@example.com";
        services->myUsername = "ann";
        services->sessionString = "session-secret-1";

        auto& sound = engine.scene.CreateObject("SoundManager");
        sound.AddComponent<AudioSource>();
        soundManager = &sound.AddComponent<SoundManager>();
        music = &sound.CreateChild("LevelMusic");
        soundManager->LevelMusics.push_back(
            {"LevelMusic", &music->AddComponent<AudioSource>("level_music", 1, true)});
        engine.Step();
    }
    ~AccountScreensScene() override {
        Release();
        Services::ResetInstance();
    }

    // Answers every request with the reply, but only once Release() is called (or after 10 s), so
    // that a test can look at a screen while its request is surely under way.
    void HoldReplies(HttpsTestServer::Reply reply) {
        gate_ = std::make_shared<std::promise<void>>();
        std::shared_future<void> opened = gate_->get_future().share();
        server.SetHandler([reply = std::move(reply), opened](const HttpsTestServer::Request&) {
            opened.wait_for(std::chrono::seconds(10));
            return reply;
        });
    }
    void Release() {
        if (gate_) {
            gate_->set_value();
            gate_.reset();
        }
    }

    // Opens a section from the start section as the lobby would, with the header and a title.
    void Open(GameObject& section, const std::string& title) {
        NavigationMain::NavigateTo(section, game.StartSection, true, title);
        engine.Step();
    }

    // A finger pressed on an object where it is shown and lifted in the next frame.
    void Tap(const GameObject& object) { engine.Tap(object); }
    void Tap(const Component& component) { Tap(component.Object()); }

    // Taps a text field, types the text on the keyboard it opened and finishes editing.
    void Type(const TextInputBehaviour& field, const std::string& text) {
        const int opened = engine.platform.keyboard.OpenCount();
        Tap(field);
        ASSERT_EQ(engine.platform.keyboard.OpenCount(), opened + 1) << "the field opened no keyboard";
        engine.platform.keyboard.Last()->SetText(text);
        engine.platform.keyboard.Last()->Finish();
        engine.Step();
    }

    // Runs frames until the condition holds or 10 s of wall-clock time pass; true when it held.
    bool StepUntil(const std::function<bool()>& condition) { return test::StepUntil(engine, condition); }

    // Runs frames until the server has seen `count` requests and Services has handled every reply.
    bool Settle(int count) {
        return StepUntil([&] { return server.RequestCount() >= count && services->RoutineCount() == 0; });
    }

    // Whether a button is on screen and the top-most thing at its centre, so a touch reaches it.
    bool Touchable(const GenericButton& button) {
        const auto& object = button.Object();
        if (!object.ActiveInHierarchy()) {
            return false;
        }
        const Vector2 pixel = engine.ScreenPointOf(object);
        const auto& screen = engine.platform.screen;
        if (pixel.x <= 0 || pixel.x >= screen.width || pixel.y <= 0 || pixel.y >= screen.height) {
            return false;
        }
        const auto* shape = engine.scene.ShapeAt(object.Position().XY());
        return shape != nullptr && &shape->Object() == &object;
    }

    const std::string& HeaderTitle() const { return game.Header.TextField->Text(); }

    HttpsTestServer server;
    HeadlessEngine engine;
    SceneShell game{engine.scene};
    Services* services = nullptr;
    SoundManager* soundManager = nullptr;
    GameObject* music = nullptr;

private:
    std::shared_ptr<std::promise<void>> gate_;
};

} // namespace bf::test
