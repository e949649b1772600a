#pragma once

#include "account/DB.h"
#include "account/Services.h"
#include "platform/headless/HeadlessEngine.h"
#include "support/HttpsTestServer.h"
#include "support/StepUntil.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace bf::test {

using Reply = HttpsTestServer::Reply;
// A request's form fields, as HttpsTestServer::Request::Fields() gives them.
using Fields = std::vector<std::pair<std::string, std::string>>;

// A 200 reply with this body.
inline Reply Ok(std::string body) {
    return Reply{200, "OK", std::move(body), false};
}

// Records every raise of a completion event.
class EventSpy {
public:
    explicit EventSpy(Services::CompletionEvent& event)
        : subscription_(event.Subscribe([this](Services& sender, const ServicesEventArgs& args) {
              senders.push_back(&sender);
              raises.push_back(args);
          })) {}
    ~EventSpy() { subscription_.Disconnect(); }
    EventSpy(const EventSpy&) = delete;
    EventSpy& operator=(const EventSpy&) = delete;

    int Count() const { return static_cast<int>(raises.size()); }
    const ServicesEventArgs& Last() const { return raises.back(); }

    std::vector<Services*> senders;
    std::vector<ServicesEventArgs> raises;

private:
    Services::CompletionEvent::Subscription subscription_;
};

// A component that posts through DB and keeps the response, as Services does.
class DbCaller : public Component {
public:
    DB* db = nullptr;
    std::optional<WebResponse> response;

    void Post(std::string url, WebForm form) { StartRoutine(PostImpl(std::move(url), std::move(form))); }
    void Get(std::string url) { StartRoutine(GetImpl(std::move(url))); }

private:
    Routine<> PostImpl(std::string url, WebForm form) {
        response = co_await db->POST(std::move(url), std::move(form));
    }
    Routine<> GetImpl(std::string url) { response = co_await db->GET(std::move(url)); }
};

// A scene with DB and Services on one object, configured to talk to a local HTTPS test server.
class AccountTest : public testing::Test {
protected:
    AccountTest() {
        auto& configuration = engine.platform.configuration;
        configuration.Set(Configuration::AccountServiceUrl, server.BaseUrl());
        configuration.Set(Configuration::DeviceRegistrationUrl, server.BaseUrl() + "/");
        configuration.Set(Configuration::HttpCaBundle, HttpsTestServer::CaBundlePath());
        engine.Step();
    }
    ~AccountTest() override { Services::ResetInstance(); }

    // Runs frames until the condition holds (10 s of wall-clock time at most).
    bool StepUntil(const std::function<bool()>& condition, double wallSeconds = 10) {
        return test::StepUntil(engine, condition, wallSeconds);
    }

    // Runs frames until the server has seen `count` requests and every request routine has ended.
    bool Settle(int count = 1) {
        return StepUntil([&] { return server.RequestCount() >= count && services.RoutineCount() == 0; });
    }

    // The log lines written so far.
    std::vector<std::string> Lines() const { return engine.platform.log.Lines(); }

    // Whether any line of the log contains the text.
    bool Logged(std::string_view text) const { return engine.platform.log.Contains(text); }

    HttpsTestServer server;
    HeadlessEngine engine;
    GameObject& object = engine.scene.CreateObject("Services");
    DB& db = object.AddComponent<DB>();
    Services& services = object.AddComponent<Services>();
};

} // namespace bf::test
