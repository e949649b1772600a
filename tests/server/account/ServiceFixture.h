#pragma once

#include "TestKeys.h"
#include "account/DB.h"
#include "account/Services.h"
#include "platform/Configuration.h"
#include "platform/headless/HeadlessEngine.h"
#include "server/account/AccountService.h"
#include "server/store/Store.h"
#include "server/support/TempFolder.h"
#include "server/tls/LocalCertificates.h"
#include "support/StepUntil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace bfs::test {

// Test settings: local address, a port of the system's choice, the server's own local CA and
// certificate in the data folder, the lightest hash cost, the development provider on and Google and
// Apple checked against the test keys.
AccountSettings TestSettings(const TestKeys& keys, const CertificateFiles& certificates,
                             const std::filesystem::path& data);

// The account service on a SQLite store in a temporary folder, and the client's account library
// (DB and Services on one object of a headless scene) trusting its certificate, as the game sets it
// up. Each test drives Services as the client's screens do and waits for its events.
class ServiceFixture : public testing::Test {
protected:
    ServiceFixture();
    ~ServiceFixture() override;

    // Starts the service (once the test has changed `settings` as it needs), with reset mails going
    // to `mailer` when one is given.
    void StartService(std::unique_ptr<Mailer> mailer = nullptr);

    // Runs frames until every request routine of Services has ended.
    bool Settle();

    // Calls `start` and runs frames until `event` has been raised once; the event's data.
    bf::ServicesEventArgs Await(bf::Services::CompletionEvent& event, const std::function<void()>& start);

    // Registers an account and signs it in with its password; fails the test if either fails.
    void RegisterAndSignIn(const std::string& username, const std::string& email,
                           const std::string& password);

    // Every line the service logged.
    std::vector<std::string> ServiceLog() const;

    TempFolder folder{"bf-account"};
    TestKeys keys{folder.Path()};
    CertificateFiles certificates = LocalCertificates::Prepare({}, folder.Path().string());
    AccountSettings settings = TestSettings(keys, certificates, folder.Path());
    std::unique_ptr<Store> store;
    std::unique_ptr<AccountService> service;

    bf::HeadlessEngine engine;
    bf::GameObject& object = engine.scene.CreateObject("Services");
    bf::DB& db = object.AddComponent<bf::DB>();
    bf::Services& services = object.AddComponent<bf::Services>();

private:
    mutable std::mutex logMutex_;
    std::vector<std::string> log_;
};

} // namespace bfs::test
