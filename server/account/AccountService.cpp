#include "server/account/AccountService.h"

#include "server/account/DeviceRegistry.h"
#include "server/account/ExpiryPurger.h"
#include "server/account/IdentityProviders.h"
#include "server/account/MailOutbox.h"
#include "server/account/PasswordHasher.h"
#include "server/account/PasswordReset.h"
#include "server/account/ProfileHandlers.h"
#include "server/account/Refusal.h"
#include "server/account/RequestFields.h"
#include "server/account/SessionKeeper.h"
#include "server/account/SignInHandlers.h"
#include "server/account/SmtpMailer.h"

#include <httplib.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace bfs {

using nlohmann::json;

namespace {

// Form bodies are small; cpp-httplib answers a larger one with 413 before any handler runs.
constexpr std::size_t MaxBodyBytes = 16 * 1024;

Caller CallerOf(const httplib::Request& request) {
    return Caller{request.remote_addr,
                  std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()),
                  SignInBackoff::Clock::now(), request.get_header_value("Host")};
}

json Refused(const std::string& text) {
    return json{{"hasError", true}, {"error", text}};
}

// The reply text for a status cpp-httplib produced itself (no handler, unreadable request).
std::string StatusText(int status) {
    switch (status) {
    case 404:
        return "Unknown request.";
    case 413:
        return "The request is too large.";
    case 400:
        return "The request could not be read.";
    default:
        return "The request could not be handled.";
    }
}

void SetPageHeaders(httplib::Response& response) {
    // The page holds a live token: no caching, no referrer, no framing, nothing loaded from elsewhere.
    response.set_header("Cache-Control", "no-store");
    response.set_header("Referrer-Policy", "no-referrer");
    response.set_header("X-Content-Type-Options", "nosniff");
    response.set_header(
        "Content-Security-Policy",
        "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'; frame-ancestors 'none'");
}

} // namespace

// The mail relay of the settings, or the outbox folder without one.
static std::unique_ptr<Mailer> MailerFor(const AccountSettings& settings) {
    if (!settings.smtpUrl.empty()) {
        auto log = settings.log ? settings.log : [](const std::string&) {};
        return std::make_unique<SmtpMailer>(
            SmtpMailer::Relay{settings.smtpUrl, settings.smtpUser, settings.smtpPassword, settings.smtpFrom},
            log);
    }
    return std::make_unique<MailOutbox>(settings.outboxFolder);
}

struct AccountService::Parts {
    Parts(Store& store, const AccountSettings& settings, std::unique_ptr<Mailer> givenMailer)
        : store(store), server(settings.certificateFile.c_str(), settings.privateKeyFile.c_str()),
          hasher(settings.hashCost, settings.concurrentHashes),
          sessions(store, std::chrono::duration_cast<std::chrono::seconds>(settings.sessionLifetime)),
          providers(settings.providers), mailer(givenMailer ? std::move(givenMailer) : MailerFor(settings)),
          signIn(store, settings, hasher, sessions, providers), profile(store, settings, hasher, sessions),
          reset(store, settings, hasher, *mailer), devices(store, settings) {}

    Store& store;
    httplib::SSLServer server;
    PasswordHasher hasher;
    SessionKeeper sessions;
    IdentityProviders providers;
    std::unique_ptr<Mailer> mailer;
    SignInHandlers signIn;
    ProfileHandlers profile;
    PasswordReset reset;
    DeviceRegistry devices;
    std::thread listener;
    std::unique_ptr<ExpiryPurger> purger;
};

AccountService::AccountService(Store& store, AccountSettings settings, std::unique_ptr<Mailer> mailer)
    : settings_(std::move(settings)) {
    parts_ = std::make_unique<Parts>(store, settings_, std::move(mailer));
    if (!parts_->server.is_valid()) {
        throw std::runtime_error("the account service's certificate or key could not be used");
    }
    AddRoutes();
}

AccountService::~AccountService() {
    Stop();
}

void AccountService::Log(const std::string& line) const {
    if (settings_.log) {
        settings_.log(line);
    }
}

std::string AccountService::BaseUrl() const {
    return "https://" + settings_.host + ":" + std::to_string(port_);
}

std::string AccountService::FallbackUrl() const {
    // An address of every interface names no host a link could reach.
    const bool everywhere = settings_.host.empty() || settings_.host == "0.0.0.0" || settings_.host == "::";
    return everywhere ? "https://localhost:" + std::to_string(port_) : BaseUrl();
}

void AccountService::AddRoutes() {
    auto& server = parts_->server;
    using Handler = std::function<json(const RequestFields&, const Caller&)>;
    const auto post = [this, &server](const std::string& path, Handler handler) {
        server.Post(
            path, [this, path, handler](const httplib::Request& request, httplib::Response& response) {
                const auto started = std::chrono::steady_clock::now();
                json reply;
                std::string outcome = "ok";
                try {
                    reply = handler(RequestFields(request.params), CallerOf(request));
                    if (reply.value("hasError", false)) {
                        outcome = "refused: " + reply.value("error", std::string());
                    }
                } catch (const Refusal& refusal) {
                    reply = Refused(refusal.what());
                    outcome = std::string("refused: ") + refusal.what();
                } catch (const std::exception&) {
                    // The exception's text stays out of the reply and the log: it may quote a value.
                    reply = Refused("The request could not be handled.");
                    outcome = "failed";
                }
                response.set_content(reply.dump(-1, ' ', false, json::error_handler_t::replace),
                                     "application/json");
                const auto millis =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started);
                Log("POST " + path + " from " + request.remote_addr + ": " + outcome + " (" +
                    std::to_string(static_cast<long long>(millis.count())) + " ms)");
            });
    };
    auto& signIn = parts_->signIn;
    auto& profile = parts_->profile;
    using namespace std::placeholders;
    post("/register.php", std::bind(&SignInHandlers::Register, &signIn, _1, _2));
    post("/login.php", std::bind(&SignInHandlers::Login, &signIn, _1, _2));
    post("/login_via_token.php", std::bind(&SignInHandlers::LoginViaToken, &signIn, _1, _2));
    for (const std::string provider : {"facebook", "google", "apple"}) {
        post("/login_" + provider + ".php",
             [&signIn, provider](const RequestFields& fields, const Caller& caller) {
                 return signIn.ProviderLogin(provider, fields, caller);
             });
    }
    post("/request_reset_password.php", std::bind(&PasswordReset::Request, &parts_->reset, _1, _2));
    post("/change_password.php", std::bind(&ProfileHandlers::ChangePassword, &profile, _1, _2));
    post("/delete_account.php", std::bind(&ProfileHandlers::DeleteAccount, &profile, _1, _2));
    post("/update_preferences.php", std::bind(&ProfileHandlers::UpdatePreferences, &profile, _1, _2));
    post("/find_user.php", std::bind(&ProfileHandlers::FindUser, &profile, _1, _2));
    post("/friend_add.php", std::bind(&ProfileHandlers::FriendAdd, &profile, _1, _2));
    post("/friend_remove.php", std::bind(&ProfileHandlers::FriendRemove, &profile, _1, _2));
    post("/friends_list.php", std::bind(&ProfileHandlers::FriendsList, &profile, _1, _2));
    post("/leaderboard.php", std::bind(&ProfileHandlers::Leaderboard, &profile, _1, _2));
    post("/game_register/register_device.php",
         std::bind(&DeviceRegistry::Register, &parts_->devices, _1, _2));

    const std::string formPath(PasswordReset::FormPath);
    server.Get(formPath, [this, formPath](const httplib::Request& request, httplib::Response& response) {
        SetPageHeaders(response);
        response.set_content(parts_->reset.FormPage(request.get_param_value("token"), CallerOf(request)),
                             "text/html; charset=utf-8");
        Log("GET " + formPath + " from " + request.remote_addr);
    });
    server.Post(formPath, [this, formPath](const httplib::Request& request, httplib::Response& response) {
        SetPageHeaders(response);
        response.set_content(parts_->reset.Submit(RequestFields(request.params), CallerOf(request)),
                             "text/html; charset=utf-8");
        Log("POST " + formPath + " from " + request.remote_addr);
    });

    server.set_error_handler([this](const httplib::Request& request, httplib::Response& response) {
        if (response.body.empty()) {
            response.set_content(Refused(StatusText(response.status)).dump(), "application/json");
        }
        Log(request.method + " " + request.path + " from " + request.remote_addr + ": status " +
            std::to_string(response.status));
    });
    server.set_exception_handler(
        [this](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
            response.status = 500;
            response.set_content(Refused("The request could not be handled.").dump(), "application/json");
            Log("a request failed inside the service");
        });
}

bool AccountService::Start() {
    auto& server = parts_->server;
    // Without it every kept-alive reply waits for the client's delayed acknowledgement (~40 ms).
    server.set_tcp_nodelay(true);
    server.set_payload_max_length(MaxBodyBytes);
    server.set_keep_alive_timeout(settings_.keepAliveSeconds);
    const auto threads = static_cast<std::size_t>(std::max(1, settings_.threads));
    server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    if (settings_.port == 0) {
        port_ = server.bind_to_any_port(settings_.host);
    } else {
        port_ = server.bind_to_port(settings_.host, settings_.port) ? settings_.port : -1;
    }
    if (port_ <= 0) {
        port_ = 0;
        return false;
    }
    parts_->reset.SetFallbackUrl(FallbackUrl());
    parts_->listener = std::thread([&server] { server.listen_after_bind(); });
    parts_->purger =
        std::make_unique<ExpiryPurger>(parts_->store, settings_.purgeInterval, settings_.deviceRetention,
                                       [this](const std::string& line) { Log(line); });
    // stop() does nothing until the listener runs, so Start returns only once it does.
    while (!server.is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Log("account service listening on " + BaseUrl());
    return true;
}

void AccountService::Stop() {
    if (parts_ && parts_->listener.joinable()) {
        parts_->server.stop();
        parts_->listener.join();
        // No request runs any more: the mails their replies promised go out before Stop returns.
        parts_->reset.Finish();
        parts_->purger.reset();
    }
}

} // namespace bfs
