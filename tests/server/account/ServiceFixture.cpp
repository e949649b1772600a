/*
 * Runs the account service and the client's library together in one test process. The constructor
 * opens a store in a temporary folder and prepares the settings; StartService then builds the
 * service on both and points the client at its address, so it has to come before any request.
 * Tests send requests through Await, which steps the engine until the matching event is raised.
 * The service's log lines are collected under a mutex, and the destructor ends the service before
 * the rest of the fixture goes.
 */
#include "ServiceFixture.h"

#include <cstdlib>

namespace bfs::test {

AccountSettings TestSettings(const TestKeys& keys, const CertificateFiles& certificates,
                             const std::filesystem::path& data) {
    AccountSettings settings;
    // Port 0 lets the system choose, so the address is known only once the service has started.
    settings.port = 0;
    settings.certificateFile = certificates.certificateFile;
    settings.privateKeyFile = certificates.keyFile;
    settings.hashCost = PasswordHasher::Cost::Lightest();
    settings.outboxFolder = (data / "outbox").string();
    settings.minimumClientVersion = "2.0";
    settings.updateUrl = "https://store.example/brinefleet?ref=update";
    settings.providers.development = true;
    // Both providers read the same key file, so only the issuer and the audience tell their tokens
    // apart.
    settings.providers.google =
        JwtVerifier::Rules{"google", keys.jwksFile, {"https://accounts.google.com"}, {"test-google-client"}};
    settings.providers.apple =
        JwtVerifier::Rules{"apple", keys.jwksFile, {"https://appleid.apple.com"}, {"test.apple.client"}};
    settings.threads = 4;
    // Stopping waits for idle connections of the client to time out.
    settings.keepAliveSeconds = 1;
    return settings;
}

ServiceFixture::ServiceFixture() {
    StoreSettings storeSettings;
    storeSettings.dataFolder = folder.Path().string();
    auto opened = OpenStore(storeSettings);
    if (!opened) {
        // ASSERT macros cannot be used in a constructor, so the failure is recorded by hand and
        // the store stays null.
        ADD_FAILURE() << "store: " << opened.Detail();
        return;
    }
    store = std::move(*opened);
    // The lock is needed because the service may log from its own threads while the test reads the
    // lines.
    settings.log = [this](const std::string& line) {
        std::lock_guard lock(logMutex_);
        log_.push_back(line);
    };
    auto& configuration = engine.platform.configuration;
    configuration.Set(bf::Configuration::HttpCaBundle, certificates.caFile);
}

ServiceFixture::~ServiceFixture() {
    // Ended first, because it works on the store and its log function writes to this fixture's
    // members.
    service.reset();
    bf::Services::ResetInstance();
}

// Uses the settings as they are at the call, so a test changes them beforehand. Calling it again
// replaces the service.
void ServiceFixture::StartService(std::unique_ptr<Mailer> mailer) {
    service = std::make_unique<AccountService>(*store, settings, std::move(mailer));
    ASSERT_TRUE(service->Start());
    auto& configuration = engine.platform.configuration;
    configuration.Set(bf::Configuration::AccountServiceUrl, service->BaseUrl());
    configuration.Set(bf::Configuration::DeviceRegistrationUrl, service->BaseUrl());
    engine.Step();
}

bool ServiceFixture::Settle() {
    // True once no client routine is left running, false if StepUntil gives up first.
    return bf::test::StepUntil(engine, [&] { return services.RoutineCount() == 0; });
}

bf::ServicesEventArgs ServiceFixture::Await(bf::Services::CompletionEvent& event,
                                            const std::function<void()>& start) {
    std::vector<bf::ServicesEventArgs> raised;
    // Subscribed before the request starts, so an event raised within start() itself is not
    // missed.
    auto subscription =
        event.Subscribe([&](bf::Services&, const bf::ServicesEventArgs& args) { raised.push_back(args); });
    start();
    const bool done = bf::test::StepUntil(engine, [&] { return !raised.empty(); });
    // The handler refers to the local list, so it must not outlive this call.
    subscription.Disconnect();
    if (!done) {
        ADD_FAILURE() << "the request's event was not raised";
        return {};
    }
    // If the event was raised more than once, the first one counts.
    return raised.front();
}

void ServiceFixture::RegisterAndSignIn(const std::string& username, const std::string& email,
                                       const std::string& password) {
    const auto registered =
        Await(services.onRegisterUserCompleted, [&] { services.registerUser(username, email, password); });
    ASSERT_TRUE(registered.success) << registered.error.value_or("");
    const auto signedIn = Await(services.onLogin, [&] { services.login(email, password); });
    ASSERT_TRUE(signedIn.success) << signedIn.error.value_or("");
}

std::vector<std::string> ServiceFixture::ServiceLog() const {
    // Returns a copy made under the lock, so the caller can go through it while the service keeps
    // logging.
    std::lock_guard lock(logMutex_);
    return log_;
}

} // namespace bfs::test
