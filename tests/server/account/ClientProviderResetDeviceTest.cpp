// Provider sign-ins with the user-name claim, the password-reset mail and its form, and the device
// registration's update demand, each driven through the client's own account library.
#include "ServiceFixture.h"
#include "common/FormUrlCodec.h"
#include "platform/Configuration.h"
#include "server/account/DeviceRegistry.h"
#include "server/account/PasswordReset.h"
#include "server/account/RequestFields.h"

#include <httplib.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <thread>

namespace bfs::test {
namespace {

using nlohmann::json;

// The constructor starts the service, so a test body begins with one running. Tests that need
// other settings or another mailer call service.reset() and then StartService again, which
// replaces that first service. The helpers cover what the client library does not: token claims,
// the mails on disk and plain HTTPS requests.
class ClientFlows : public ServiceFixture {
protected:
    ClientFlows() { StartService(); }

    // Builds claims that the service accepts as they stand, so a test can spoil one of them and
    // know what caused a refusal. Times are whole seconds since 1970, as JWT expects, and the
    // token expires ten minutes after now. There is no email claim, so an account made from these
    // claims has no address.
    json GoogleClaims(const std::string& subject) const {
        const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
        return json{{"iss", "https://accounts.google.com"},
                    {"aud", "test-google-client"},
                    {"sub", subject},
                    {"iat", now},
                    {"exp", now + 600}};
    }

    // Every mail in the outbox, once it holds at least `atLeast` (mails are written after the reply)
    // or 10 s have passed.
    std::vector<std::string> Mails(std::size_t atLeast = 0) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Each pass reads the folder afresh into a new vector, so no mail is counted twice. With
        // atLeast at 0 the first pass returns whatever is there. After the deadline the shorter
        // list is returned, and the caller has to check its size.
        for (;;) {
            std::vector<std::string> mails;
            // Iterating over a folder that does not exist would throw, so a missing folder counts
            // as an empty outbox.
            if (std::filesystem::exists(settings.outboxFolder)) {
                for (const auto& entry : std::filesystem::directory_iterator(settings.outboxFolder)) {
                    if (entry.path().extension() == ".eml") {
                        std::ifstream file(entry.path());
                        mails.emplace_back((std::istreambuf_iterator<char>(file)),
                                           std::istreambuf_iterator<char>());
                    }
                }
            }
            if (mails.size() >= atLeast || std::chrono::steady_clock::now() > deadline) {
                return mails;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // A browser's view of the service: HTTPS trusting the service's certificate.
    std::unique_ptr<httplib::SSLClient> Browser() const {
        auto client = std::make_unique<httplib::SSLClient>("127.0.0.1", service->Port());
        client->set_ca_cert_path(certificates.caFile.c_str());
        client->enable_server_certificate_verification(true);
        return client;
    }
};

TEST_F(ClientFlows, GoogleSignInClaimsAFreeNameThenSignsInDirectly) {
    // This account occupies the name that the test later asks for as "TAKEN", which shows that
    // names are compared without regard to case.
    RegisterAndSignIn("Taken", "taken@example.com", "long enough");
    const auto token = keys.Sign("ES256", GoogleClaims("google-user-1"));

    // A valid token of an unknown subject is not an error: the call succeeds and sets
    // googleLoginUsernameNeeded. The client keeps the token in googleToken, and the next calls
    // send it again together with a name.
    const auto first = Await(services.onGoogleLogin, [&] { services.googleLogin(token, std::nullopt); });
    ASSERT_TRUE(first.success) << first.error.value_or("");
    EXPECT_TRUE(services.googleLoginUsernameNeeded);
    EXPECT_FALSE(services.googleLoginUsernameTaken);

    const auto taken =
        Await(services.onGoogleLogin, [&] { services.googleLogin(*services.googleToken, "TAKEN"); });
    ASSERT_TRUE(taken.success);
    EXPECT_TRUE(services.googleLoginUsernameTaken);
    const auto invalid =
        Await(services.onGoogleLogin, [&] { services.googleLogin(*services.googleToken, "a b"); });
    EXPECT_TRUE(services.googleLoginUsernameTaken) << "a name that cannot be had reads as taken";

    // The same token is sent for the third time with a name. The two turned-down names neither
    // used it up nor tied the subject to an account.
    const auto claimed =
        Await(services.onGoogleLogin, [&] { services.googleLogin(*services.googleToken, "Gus"); });
    ASSERT_TRUE(claimed.success);
    EXPECT_FALSE(services.googleLoginUsernameTaken);
    EXPECT_FALSE(services.googleLoginUsernameNeeded);
    EXPECT_EQ(services.myUsername, "Gus");
    EXPECT_EQ(services.email, "Gus") << "an account without an address is named by its user name";
    EXPECT_EQ(services.myPoints, 1000);
    // Later requests accept that name in the address field.
    EXPECT_TRUE(Await(services.onGetLeaderboardListCompleted, [&] { services.getLeaderboard(); }).success);

    // A newly signed token, with the other algorithm and without a name, finds the account again.
    // What it shares with the first token is the subject, so that is what the link has to rest on.
    const auto again = Await(services.onGoogleLogin, [&] {
        services.googleLogin(keys.Sign("RS256", GoogleClaims("google-user-1")), std::nullopt);
    });
    ASSERT_TRUE(again.success);
    EXPECT_FALSE(services.googleLoginUsernameNeeded);
    EXPECT_EQ(services.myUsername, "Gus");
}

TEST_F(ClientFlows, AVerifiedProviderAddressJoinsItsAccount) {
    RegisterAndSignIn("Hal", "hal@example.com", "long enough");
    auto claims = GoogleClaims("google-hal");
    // The address differs from the registered one in case, and still leads to Hal's account
    // without asking for a name.
    claims["email"] = "HAL@example.com";
    claims["email_verified"] = true;
    const auto signedIn = Await(services.onGoogleLogin,
                                [&] { services.googleLogin(keys.Sign("ES256", claims), std::nullopt); });
    ASSERT_TRUE(signedIn.success);
    EXPECT_FALSE(services.googleLoginUsernameNeeded);
    EXPECT_EQ(services.myUsername, "Hal");

    // With a new subject nothing but the address could lead to Hal's account, so the result
    // depends on email_verified alone.
    claims["sub"] = "google-other";
    claims["email_verified"] = false;
    Await(services.onGoogleLogin, [&] { services.googleLogin(keys.Sign("ES256", claims), std::nullopt); });
    EXPECT_TRUE(services.googleLoginUsernameNeeded)
        << "an address the provider does not vouch for joins nothing";
}

TEST_F(ClientFlows, ForgedAndMisdirectedTokensAreRefused) {
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    auto wrongAudience = GoogleClaims("u");
    wrongAudience["aud"] = "someone-else";
    auto expired = GoogleClaims("u");
    expired["exp"] = now - 3600;
    auto wrongIssuer = GoogleClaims("u");
    wrongIssuer["iss"] = "https://appleid.apple.com";
    auto tooLong = GoogleClaims("u");
    tooLong["exp"] = now + 2 * 24 * 3600;
    // Writes exp into the JSON text by hand so that its digits reach the service unchanged; a json
    // value would hold 10^30 as a floating-point number and print it differently. The closing
    // brace is dropped and put back after the new member, so {"sub":"u"} becomes
    // {"sub":"u","exp":1e300}. Both values lie far beyond a 64-bit count of seconds.
    const auto hugeExp = [&](const std::string& exp) {
        auto text = GoogleClaims("u");
        text.erase("exp");
        auto dumped = text.dump();
        dumped.pop_back();
        return dumped + R"(,"exp":)" + exp + "}";
    };
    // Signed along with the bad tokens and used after all of them. Its success shows that the
    // refusals come from what was changed in each token, not from the keys or the restarted
    // service.
    auto good = keys.Sign("ES256", GoogleClaims("u"));
    auto tampered = good;
    // Flips one bit in the fifth character after the first dot, which lies in the claims part. The
    // signature is still the one made for the unchanged text.
    tampered[tampered.find('.') + 5] ^= 1;
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"bad signature", tampered},
        {"wrong audience", keys.Sign("ES256", wrongAudience)},
        {"expired", keys.Sign("RS256", expired)},
        {"another provider's issuer", keys.Sign("ES256", wrongIssuer)},
        {"alg none", TestKeys::Unsigned(GoogleClaims("u"))},
        {"unknown key", keys.Sign("ES256", GoogleClaims("u"), json{{"kid", "nope"}})},
        {"RS256 header on the EC key", keys.Sign("ES256", GoogleClaims("u"), json{{"alg", "RS256"}})},
        {"not a JWT", "garbage"},
        {"development token with the flag off", "dev:gus"},
        {"a critical header extension nobody knows",
         keys.Sign("ES256", GoogleClaims("u"), json{{"crit", {"b64"}}, {"b64", false}})},
        {"exp two days ahead", keys.Sign("ES256", tooLong)},
        {"exp 10^30", keys.SignText("ES256", R"({"alg":"ES256","kid":"ec-1"})",
                                    hugeExp("1000000000000000000000000000000"))},
        {"exp 1e300", keys.SignText("ES256", R"({"alg":"ES256","kid":"ec-1"})", hugeExp("1e300"))},
    };
    // Development tokens work under the fixture's settings, as the next test relies on, so the
    // flag is cleared and the service started anew with it. Without this the "dev:gus" case would
    // sign in.
    settings.providers.development = false;
    service.reset();
    StartService();
    // Not a structured binding: clang refuses to capture one in the lambda.
    for (const auto& refused : cases) {
        const auto result =
            Await(services.onGoogleLogin, [&] { services.googleLogin(refused.second, "Claimer"); });
        EXPECT_FALSE(result.success) << refused.first;
    }
    // No name is given, so success here means that the token was accepted, not that an account was
    // made.
    EXPECT_TRUE(Await(services.onGoogleLogin, [&] { services.googleLogin(good, std::nullopt); }).success);
    const auto facebook =
        Await(services.onFacebookLogin, [&] { services.facebookLogin("EAAB-real-looking", std::nullopt); });
    EXPECT_FALSE(facebook.success);
    EXPECT_EQ(facebook.error, "Facebook sign-in works only with the development provider on this server.");
}

TEST_F(ClientFlows, DevelopmentTokensSignInThroughEveryProvider) {
    ASSERT_TRUE(Await(services.onFacebookLogin, [&] {
                    services.facebookLogin("dev:deck-hand", std::nullopt);
                }).success);
    EXPECT_TRUE(services.facebookLoginUsernameNeeded);
    ASSERT_TRUE(Await(services.onFacebookLogin, [&] {
                    services.facebookLogin("dev:deck-hand", "Deckhand");
                }).success);
    EXPECT_EQ(services.myUsername, "Deckhand");
    // The same development token goes to another provider without a name and reaches the account
    // claimed through Facebook. A development identity is therefore shared between these two
    // providers.
    ASSERT_TRUE(
        Await(services.onAppleLogin, [&] { services.appleLogin("dev:deck-hand", std::nullopt); }).success);
    EXPECT_FALSE(services.appleLoginUsernameNeeded);
    EXPECT_EQ(services.myUsername, "Deckhand");
}

TEST_F(ClientFlows, ResetMailLinksToAFormThatSetsANewPasswordOnce) {
    RegisterAndSignIn("Ivy", "ivy@example.com", "old password");
    // A copy of the session from before the reset. It is tried again at the end, when the password
    // change must have ended it.
    const auto session = *services.sessionString;

    // An unknown address gets the same success as a known one, so the reply does not reveal who
    // has an account. The difference shows in the outbox, which holds one mail after both
    // requests.
    ASSERT_TRUE(Await(services.onRequestPasswordResetCompleted, [&] {
                    services.requestPasswordReset("nobody@example.com");
                }).success);
    ASSERT_TRUE(Await(services.onRequestPasswordResetCompleted, [&] {
                    services.requestPasswordReset("IVY@example.com");
                }).success);
    // The requests' work runs in order, so the unknown address's is done once Ivy's mail is there.
    const auto mails = Mails(1);
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_NE(mails[0].find("To: ivy@example.com\r\n"), std::string::npos);
    std::smatch link;
    ASSERT_TRUE(std::regex_search(
        mails[0], link, std::regex("https://127\\.0\\.0\\.1:[0-9]+/reset_password\\?token=([0-9a-f]{64})")));
    const std::string token = link[1];

    auto browser = Browser();
    // Opening the form does not use up the token, because the posts below still work with it. The
    // page carries the token in a form field, which is why it must not be stored in a cache.
    const auto page = browser->Get(("/reset_password?token=" + token).c_str());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("<form method=\"post\" action=\"/reset_password\">"), std::string::npos);
    EXPECT_NE(page->body.find("value=\"" + token + "\""), std::string::npos);
    EXPECT_EQ(page->get_header_value("Cache-Control"), "no-store");

    // Two differing passwords are refused without spending the token: the next post sends the same
    // one and succeeds. After that success it is spent, and the third post is turned away.
    const auto differ = browser->Post(
        "/reset_password",
        httplib::Params{{"token", token}, {"password", "new password"}, {"confirm", "new passwort"}});
    ASSERT_TRUE(differ);
    EXPECT_NE(differ->body.find("The two passwords differ."), std::string::npos);
    const auto set = browser->Post(
        "/reset_password",
        httplib::Params{{"token", token}, {"password", "new password"}, {"confirm", "new password"}});
    ASSERT_TRUE(set);
    EXPECT_NE(set->body.find("Password changed"), std::string::npos);
    const auto reused = browser->Post(
        "/reset_password",
        httplib::Params{{"token", token}, {"password", "third password"}, {"confirm", "third password"}});
    EXPECT_NE(reused->body.find("expired or was already used"), std::string::npos);
    // The token in the query decodes to <script>. Were it copied into the page unescaped, the
    // browser would run it as markup.
    const auto markup = browser->Get("/reset_password?token=%3Cscript%3E");
    EXPECT_EQ(markup->body.find("<script>"), std::string::npos);

    EXPECT_FALSE(Await(services.onLogin, [&] { services.loginViaToken(session); }).success)
        << "sessions ended";
    EXPECT_FALSE(Await(services.onLogin, [&] { services.login("ivy", "old password"); }).success);
    EXPECT_TRUE(Await(services.onLogin, [&] { services.login("ivy", "new password"); }).success);
}

// A mailer that holds every mail until the test opens its gate (15 s at most) and keeps the
// addresses it was given.
class GatedMailer : public Mailer {
public:
    // Shared between the test and the mailer, because the service owns the mailer and destroys it
    // when it stops, while the test reads sentTo after that. The mutex guards both open and
    // sentTo.
    struct Gate {
        std::mutex mutex;
        std::condition_variable opened;
        bool open = false;
        std::vector<std::string> sentTo;
    };

    explicit GatedMailer(std::shared_ptr<Gate> gate) : gate_(std::move(gate)) {}

    void Send(const std::string& to, const std::string&, const std::string&) override {
        std::unique_lock lock(gate_->mutex);
        // Waiting releases the mutex, so the test can lock it and look at sentTo while a mail is
        // held. The predicate covers a gate opened before the wait began as well as spurious
        // wake-ups. The time limit lets the service stop even if the test ends early and leaves
        // the gate shut.
        gate_->opened.wait_for(lock, std::chrono::seconds(15), [this] { return gate_->open; });
        gate_->sentTo.push_back(to);
    }

private:
    std::shared_ptr<Gate> gate_;
};

TEST_F(ClientFlows, ResetRepliesDoNotWaitForTheirMailsAndStoppingDeliversEveryQueuedOne) {
    RegisterAndSignIn("Kim", "kim@example.com", "long enough");
    RegisterAndSignIn("Lou", "lou@example.com", "long enough");
    const auto gate = std::make_shared<GatedMailer::Gate>();
    service.reset();
    StartService(std::make_unique<GatedMailer>(gate));

    // The three requests are an address, an unknown address and a user name. The last is mailed to
    // Lou's address and the middle one to nobody, so two mails are expected in the end.
    for (const char* name : {"kim@example.com", "nobody@example.com", "Lou"}) {
        ASSERT_TRUE(
            Await(services.onRequestPasswordResetCompleted, [&] { services.requestPasswordReset(name); })
                .success)
            << name;
    }
    {
        // The lock is released at the end of this block. If it were still held during
        // service.reset() below, the held mail could not finish, and stopping would wait on it for
        // good.
        std::lock_guard lock(gate->mutex);
        EXPECT_TRUE(gate->sentTo.empty()) << "every reply came while the first mail was held";
        gate->open = true;
    }
    gate->opened.notify_all();
    // Stopping returns after the queued mails have been sent, in the order of their requests. That
    // makes the exact comparison of sentTo possible without polling.
    service.reset();
    std::lock_guard lock(gate->mutex);
    EXPECT_EQ(gate->sentTo, (std::vector<std::string>{"kim@example.com", "lou@example.com"}));
}

// A mailer that keeps every mail's address.
class RecordingMailer : public Mailer {
public:
    // No lock is needed: the test calls Finish() before its requests, so each mail is sent within
    // the call to Request.
    void Send(const std::string& to, const std::string&, const std::string&) override {
        sentTo.push_back(to);
    }
    std::vector<std::string> sentTo;
};

TEST_F(ClientFlows, ABurstOfResetRequestsMailsThreeLinksAtOnceThenWaitsOneSecondThenTwo) {
    RegisterAndSignIn("Max", "max@example.com", "long enough");
    RecordingMailer mailer;
    PasswordHasher hasher(PasswordHasher::Cost::Lightest(), 1);
    PasswordReset reset(*store, settings, hasher, mailer);
    // From here on each request does its work before it answers.
    reset.Finish();
    // The times are made up and passed in through Caller, so the seconds of the backoff go by
    // without any sleeping.
    const auto start = SignInBackoff::Clock::time_point{} + std::chrono::hours(1);
    const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    const RequestFields fields(std::multimap<std::string, std::string>{{"email", "max@example.com"}});
    // Seconds after the start at which a request comes, and how many mails have gone after it.
    const std::vector<std::pair<int, std::size_t>> requests = {{0, 1}, {0, 2}, {0, 3}, {0, 3},
                                                               {1, 4}, {2, 4}, {3, 5}};
    for (const auto& [second, mails] : requests) {
        reset.Request(fields, Caller{"127.0.0.1", now, start + std::chrono::seconds(second), {}});
        EXPECT_EQ(mailer.sentTo.size(), mails) << "after the request at " << second << " s";
    }
}

// A mailer that keeps every mail's body.
class BodyRecordingMailer : public Mailer {
public:
    void Send(const std::string&, const std::string&, const std::string& body) override {
        bodies.push_back(body);
    }
    std::vector<std::string> bodies;
};

// A reset link names the configured public address, else the host the request was sent to when
// the certificate covers it (localhost and 127.0.0.1 here), else the service's own address: never a
// host a request made up, which could send the token to someone else's server.
TEST_F(ClientFlows, AResetLinkNamesThePublicAddressOrACoveredRequestHost) {
    RegisterAndSignIn("Ray", "ray@example.com", "long enough");
    // In the first case the public address wins although localhost is covered too. In the fifth
    // the host begins with a covered name but carries a path and a query. It is rejected as a
    // whole rather than trimmed, since a link built on it would put the token behind a foreign
    // path.
    struct Case {
        const char* publicUrl;
        const char* host;
        const char* linkStart;
    } cases[] = {
        {"https://games.example:9443", "localhost:8443", "https://games.example:9443/reset_password?token="},
        {"", "localhost:8443", "https://localhost:8443/reset_password?token="},
        {"", "127.0.0.1:9000", "https://127.0.0.1:9000/reset_password?token="},
        {"", "evil.example:8443", "https://fallback.test:1/reset_password?token="},
        {"", "localhost:8443/x?y=", "https://fallback.test:1/reset_password?token="},
        {"", "", "https://fallback.test:1/reset_password?token="},
    };
    PasswordHasher hasher(PasswordHasher::Cost::Lightest(), 1);
    const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    int second = 0;
    for (const auto& c : cases) {
        AccountSettings linkSettings = settings;
        linkSettings.publicUrl = c.publicUrl;
        BodyRecordingMailer mailer;
        PasswordReset reset(*store, linkSettings, hasher, mailer);
        reset.SetFallbackUrl("https://fallback.test:1");
        reset.Finish(); // each request does its work before it answers
        // Far apart, so that no request waits for the one before.
        second += 3600;
        const auto steady = SignInBackoff::Clock::time_point{} + std::chrono::seconds(second);
        // The account is asked for by user name here, and the mail goes out just as it does for an
        // address.
        reset.Request(RequestFields(std::multimap<std::string, std::string>{{"email", "ray"}}),
                      Caller{"127.0.0.1", now, steady, c.host});
        ASSERT_EQ(mailer.bodies.size(), 1u) << c.host;
        EXPECT_NE(mailer.bodies[0].find(c.linkStart), std::string::npos) << c.host << "\n"
                                                                         << mailer.bodies[0];
    }
}

TEST_F(ClientFlows, DeviceRegistrationIssuesAnIdAndDemandsAnUpdateFromOldVersions) {
    auto& device = engine.platform.device;
    // The quote and the SQL in the identifier have to be stored as plain data. The second
    // registration must find the same row by this exact string to return the same id.
    device.deviceUniqueIdentifier = "device-'; DROP TABLE devices;--";
    engine.platform.configuration.Set(bf::Configuration::Version, "1.9.3");
    const auto old = Await(services.onRegisterDeviceCompleted, [&] { services.RegisterDevice(); });
    ASSERT_TRUE(old.success) << old.error.value_or("");
    EXPECT_GT(old.resultInt, 0);
    EXPECT_TRUE(services.updateRequired);
    // The update address arrives form-encoded in the reply and is decoded before it is compared
    // with the setting.
    EXPECT_EQ(bf::FormUrlCodec::Decode(services.updateUrl.value_or("")), settings.updateUrl);

    engine.platform.configuration.Set(bf::Configuration::Version, "2.0.1");
    const auto current = Await(services.onRegisterDeviceCompleted, [&] { services.RegisterDevice(); });
    ASSERT_TRUE(current.success);
    EXPECT_EQ(current.resultInt, old.resultInt) << "the same device keeps its id";
    EXPECT_FALSE(services.updateRequired);

    // An empty identifier is what causes the refusal. The old version is set along with it to show
    // that the demand is sent whether or not the device is accepted.
    device.deviceUniqueIdentifier = "";
    engine.platform.configuration.Set(bf::Configuration::Version, "0.5");
    const auto refused = Await(services.onRegisterDeviceCompleted, [&] { services.RegisterDevice(); });
    EXPECT_FALSE(refused.success);
    EXPECT_TRUE(services.updateRequired) << "a refusal carries the update demand too";
}

// The database's size on disk, with its write-ahead log.
std::uintmax_t DatabaseBytes(const std::filesystem::path& folder) {
    std::uintmax_t bytes = 0;
    // Recent commits can sit in the write-ahead log before they are moved into the main file, so
    // the main file alone would show too little growth.
    for (const char* name : {"brinefleet.sqlite3", "brinefleet.sqlite3-wal"}) {
        std::error_code error;
        const auto size = std::filesystem::file_size(folder / name, error);
        // On an error file_size returns the largest value of its type. Adding that would wrap the
        // sum, so a missing file, such as a log not yet created, counts as zero.
        bytes += error ? 0 : size;
    }
    return bytes;
}

// Registration needs no session, so a flood of made-up devices from one address is held to the
// address's budget, one identifier to its own, and only the few fields used are kept, each short.
TEST_F(ClientFlows, DeviceRegistrationsKeepToABudgetPerAddressAndIdentifierAndStoreOnlyWhatIsUsed) {
    // The registry is called directly rather than through the service, so that each request can
    // carry a made-up address and time.
    DeviceRegistry registry(*store, settings);
    const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    const auto start = SignInBackoff::Clock::time_point{} + std::chrono::hours(1);
    // As a hostile client sends them: the five fields kept, short, and 31 more of 256 bytes each.
    const std::map<std::string, std::string> used = {{"deviceModel", "Phone 7"},
                                                     {"operatingSystem", "Android OS 14"},
                                                     {"release_operating_system", "android"},
                                                     {"screen_width", "1080"},
                                                     {"screen_height", "1920"}};
    std::multimap<std::string, std::string> fields(used.begin(), used.end());
    // The version is needed for the update demand but is not among the stored fields, so the
    // comparison with used below would fail if it were kept.
    fields.emplace("game_version", "2.0.1");
    fields.emplace("personName", std::string(256, 'p'));
    for (int i = 0; i < 30; ++i) {
        fields.emplace("graphicsDetail" + std::to_string(i), std::string(256, 'g'));
    }
    // Takes fields by reference, so a later change to it, such as the overlong model, applies to
    // the following calls. Each call adds the identifier to its own copy; otherwise the
    // identifiers would pile up in the multimap.
    const auto registerAs = [&](const std::string& identifier, const std::string& address, int second) {
        auto sent = fields;
        sent.emplace("deviceUniqueIdentifier", identifier);
        return registry.Register(RequestFields(sent),
                                 Caller{address, now, start + std::chrono::seconds(second), {}});
    };

    const auto bytesBefore = DatabaseBytes(folder.Path());
    const auto began = std::chrono::steady_clock::now();
    int stored = 0;
    constexpr int Flood = 2000;
    for (int i = 0; i < Flood; ++i) {
        const auto reply = registerAs("made-up-" + std::to_string(i), "203.0.113.9", 0);
        ASSERT_TRUE(reply.contains("release_manager")) << "a refusal too carries the update demand";
        if (!reply["hasError"].get<bool>()) {
            ++stored;
        } else {
            // All requests come at second 0, so the wait stays at 10 seconds even after 1970
            // refusals: a refused request costs the address nothing further.
            ASSERT_EQ(reply["error"], "Too many device registrations. Try again in 10 seconds.");
        }
    }
    const auto took = std::chrono::steady_clock::now() - began;
    const auto grown = DatabaseBytes(folder.Path()) - bytesBefore;
    std::cout << Flood << " registrations from one address: " << stored << " stored, database grew by "
              << grown << " bytes, in " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
              << " ms\n";
    EXPECT_EQ(stored, 30) << "the address's burst";
    // These two calls pin the edge: 9 seconds after the burst is still too early and 10 is enough.
    // The refusal at 9 does not push the next chance back.
    EXPECT_TRUE(registerAs("made-up-next", "203.0.113.9", 9)["hasError"].get<bool>());
    EXPECT_FALSE(registerAs("made-up-next", "203.0.113.9", 10)["hasError"].get<bool>())
        << "one more ten seconds later";

    // Only the fields used are kept; one of those longer than 64 bytes is refused.
    const auto kept = nlohmann::json::parse(store->FindDevice("made-up-0")->details);
    EXPECT_EQ(kept, nlohmann::json(used));
    // One byte over the limit. The request comes from a fresh address, so neither the first
    // address's spent budget nor an earlier identifier can be the cause of the refusal. The short
    // model is put back afterwards for the calls below.
    fields.find("deviceModel")->second = std::string(65, 'm');
    EXPECT_EQ(registerAs("long-model", "192.0.2.1", 0)["error"], "The device description is too long.");
    fields.find("deviceModel")->second = "Phone 7";

    // One identifier from many addresses: three at once, then once a minute.
    std::vector<bool> refused;
    // Each call has an address of its own, so the refusal of the fourth can come from nothing but
    // the identifier's budget.
    for (int i = 0; i < 4; ++i) {
        refused.push_back(
            registerAs("one-device", "198.51.100." + std::to_string(i), 0)["hasError"].get<bool>());
    }
    EXPECT_EQ(refused, (std::vector<bool>{false, false, false, true}));
}

TEST_F(ClientFlows, MalformedRequestsGetAnOrdinaryRefusal) {
    auto browser = Browser();
    // The results are moved into the vector one by one, because httplib::Result cannot be copied
    // and an initializer list would have to copy it.
    const std::vector<std::pair<const char*, httplib::Result>> cases = [&] {
        std::vector<std::pair<const char*, httplib::Result>> results;
        results.emplace_back("unknown path",
                             browser->Post("/admin.php", "a=1", "application/x-www-form-urlencoded"));
        results.emplace_back("too large", browser->Post("/login.php", "email=" + std::string(70000, 'a'),
                                                        "application/x-www-form-urlencoded"));
        results.emplace_back("not a form", browser->Post("/login.php", "{\"email\":1}", "application/json"));
        // The body holds escapes that are not hexadecimal, one cut short by the next field, zero
        // bytes, and an overlong UTF-8 form of the slash. Echoing such bytes unchecked could make
        // the reply invalid JSON.
        results.emplace_back("bad escapes",
                             browser->Post("/register.php", "email=%ZZ%&password=%00%00&username=%C0%AF",
                                           "application/x-www-form-urlencoded"));
        results.emplace_back("GET of a form path", browser->Get("/login.php"));
        return results;
    }();
    for (const auto& [why, result] : cases) {
        // An empty result means that no HTTP response came at all, for instance because the
        // connection was dropped. Parsing is told not to throw, so a body that is not JSON fails
        // the object check with its text shown. A missing hasError counts as false and fails too.
        ASSERT_TRUE(result) << why;
        const auto reply = json::parse(result->body, nullptr, false);
        ASSERT_TRUE(reply.is_object()) << why << ": " << result->body;
        EXPECT_EQ(reply.value("hasError", false), true) << why;
        EXPECT_FALSE(reply.value("error", std::string()).empty()) << why;
    }
}

} // namespace
} // namespace bfs::test

namespace bfs::test {
namespace {

TEST_F(ClientFlows, TheServiceLogHoldsNoSecretOfAScriptedRun) {
    const std::string password = "secret-pass-1";
    const std::string newPassword = "secret-pass-2";
    RegisterAndSignIn("Joan", "joan@example.com", password);
    // Secrets are collected as the run produces them, and the client's session string is read
    // again after later sign-ins, so that newly issued ones are searched for as well.
    std::vector<std::string> secrets = {password, newPassword, *services.sessionString};
    ASSERT_TRUE(Await(services.onLogin, [&] { services.loginViaToken(*services.sessionString); }).success);
    secrets.push_back(*services.sessionString);
    ASSERT_TRUE(Await(services.onChangePasswordComplete, [&] {
                    services.changePassword(password, newPassword);
                }).success);
    // The wrong password contains the real one, so a log line that quoted the failed attempt would
    // be caught by the same search.
    Await(services.onLogin, [&] { services.login("joan", "wrong-" + password); });
    const auto google = keys.Sign("ES256", GoogleClaims("google-jo"));
    secrets.push_back(google);
    Await(services.onGoogleLogin, [&] { services.googleLogin(google, "JoG"); });
    secrets.push_back(*services.sessionString);
    ASSERT_TRUE(Await(services.onRequestPasswordResetCompleted, [&] {
                    services.requestPasswordReset("joan@example.com");
                }).success);
    std::smatch link;
    // The mail is kept in a variable because the match holds iterators into it. If no mail comes
    // in time, at() throws and the test fails here.
    const auto mail = Mails(1).at(0);
    ASSERT_TRUE(std::regex_search(mail, link, std::regex("token=([0-9a-f]{64})")));
    const std::string resetToken = link[1];
    secrets.push_back(resetToken);
    auto browser = Browser();
    // The token is part of the requested address here, so logging the full request target would
    // give it away.
    browser->Get(("/reset_password?token=" + resetToken).c_str());
    browser->Post(
        "/reset_password",
        httplib::Params{{"token", resetToken}, {"password", "secret-pass-3"}, {"confirm", "secret-pass-3"}});
    secrets.push_back("secret-pass-3");

    const auto log = ServiceLog();
    // An empty or nearly empty log would pass the search below without proving anything.
    EXPECT_GT(log.size(), 8u);
    for (const auto& line : log) {
        for (const auto& secret : secrets) {
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
    }
}

} // namespace
} // namespace bfs::test
