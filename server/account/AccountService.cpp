/*
 * Wires the account handlers, the mailer and the HTTPS server into one service. The constructor
 * builds the handlers, fills the route table and creates the server; Start then binds the port,
 * gives the reset handler its fallback address and starts the purger. Each request reaches Handle,
 * which looks up its method and path: a form route parses the fields, runs a handler and answers
 * JSON, while the reset form answers HTML. The handlers and the state they share live in Parts, so
 * the server has to stop before they are destroyed, which Stop and the member order there see to.
 */
#include "server/account/AccountService.h"

#include "server/account/DeviceRegistry.h"
#include "server/account/ExpiryPurger.h"
#include "server/account/IdentityProviders.h"
#include "server/account/MailOutbox.h"
#include "server/account/MatchHandlers.h"
#include "server/account/PasswordHasher.h"
#include "server/account/PasswordReset.h"
#include "server/account/ProfileHandlers.h"
#include "server/account/Refusal.h"
#include "server/account/RequestFields.h"
#include "server/account/SessionKeeper.h"
#include "server/account/SignInHandlers.h"
#include "server/account/SmtpMailer.h"

#include "common/FormUrlCodec.h"
#include "server/http/HttpServer.h"

#include <chrono>
#include <map>
#include <stdexcept>
#include <thread>

namespace bfs {

using nlohmann::json;

namespace {

// Reads two clocks: system time, floored to whole seconds, and the back-off's own clock, so that
// both describe the same moment of the request.
Caller CallerOf(const HttpRequest& request) {
    return Caller{request.remoteAddress,
                  std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()),
                  SignInBackoff::Clock::now(), request.host};
}

// The shape of every refusal; the POST wrapper in AddRoutes looks for the same "hasError" and
// "error" when it words its log line.
json Refused(const std::string& text) {
    return json{{"hasError", true}, {"error", text}};
}

// The reply text for a status the service produced itself (no handler, unreadable request).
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

// The page holds a live token: no caching, no referrer, no framing, nothing loaded from elsewhere.
void SetPageHeaders(HttpReply& reply) {
    // Assigns the whole list, so headers set on the reply earlier are lost; call it before adding
    // others.
    reply.headers = {{"Cache-Control", "no-store"},
                     {"Referrer-Policy", "no-referrer"},
                     {"X-Content-Type-Options", "nosniff"},
                     {"Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'; "
                                                 "form-action 'self'; frame-ancestors 'none'"}};
}

// Adds the fields of a form-encoded text ("a=1&b=2") to `fields`.
void AddFormFields(std::string_view text, std::multimap<std::string, std::string>& fields) {
    // Each round takes the text up to the next "&". "a=1&&b" gives a with "1", skips the empty
    // pair, and gives b with an empty value.
    while (!text.empty()) {
        const auto end = text.find('&');
        const auto pair = text.substr(0, end);
        if (!pair.empty()) {
            const auto equals = pair.find('=');
            // The split at "=" comes before decoding, so an encoded "%3D" or "%26" inside a value
            // does not end it. Only the first "=" splits: "a=b=c" gives a the value "b=c".
            fields.emplace(bf::FormUrlCodec::Decode(pair.substr(0, equals)),
                           equals == std::string_view::npos
                               ? std::string()
                               : bf::FormUrlCodec::Decode(pair.substr(equals + 1)));
        }
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
}

// The query's fields and, for a form post, the body's.
std::multimap<std::string, std::string> FieldsOf(const HttpRequest& request) {
    // A multimap keeps repeated names, so a field present in both query and body appears twice,
    // the query's first.
    std::multimap<std::string, std::string> fields;
    AddFormFields(request.query, fields);
    // Compares only the start of the content type, so one followed by "; charset=utf-8" still
    // counts as a form.
    if (request.contentType.rfind("application/x-www-form-urlencoded", 0) == 0) {
        AddFormFields(request.body, fields);
    }
    return fields;
}

HttpReply JsonReply(int status, const json& body) {
    HttpReply reply;
    reply.status = status;
    // The replace handler writes U+FFFD for bytes that are not valid UTF-8. The default handler
    // would throw here, outside the POST wrapper's try block.
    reply.body = body.dump(-1, ' ', false, json::error_handler_t::replace);
    return reply;
}

} // namespace

// The mail relay of the settings, or the outbox folder without one.
static std::unique_ptr<Mailer> MailerFor(const AccountSettings& settings) {
    if (!settings.smtpUrl.empty()) {
        // Calling an empty std::function throws, so a missing log becomes one that does nothing.
        auto log = settings.log ? settings.log : [](const std::string&) {};
        return std::make_unique<SmtpMailer>(
            SmtpMailer::Relay{settings.smtpUrl, settings.smtpUser, settings.smtpPassword, settings.smtpFrom},
            log);
    }
    return std::make_unique<MailOutbox>(settings.outboxFolder);
}

// Everything the routes work with. Members are built in declaration order, so the hasher,
// sessions, providers and mailer must stay above the handlers that take them. Destruction runs the
// other way: the purger and the server go first, while the routes and handlers they may use still
// exist.
struct AccountService::Parts {
    Parts(Store& store, const AccountSettings& settings, std::unique_ptr<Mailer> givenMailer)
        : store(store), hasher(settings.hashCost, settings.concurrentHashes),
          sessions(store, std::chrono::duration_cast<std::chrono::seconds>(settings.sessionLifetime)),
          providers(settings.providers), mailer(givenMailer ? std::move(givenMailer) : MailerFor(settings)),
          signIn(store, settings, hasher, sessions, providers), profile(store, settings, hasher, sessions),
          reset(store, settings, hasher, *mailer), devices(store, settings), matches(store, sessions) {}

    using Route = std::function<HttpReply(const HttpRequest&)>;

    Store& store;
    PasswordHasher hasher;
    SessionKeeper sessions;
    IdentityProviders providers;
    std::unique_ptr<Mailer> mailer;
    SignInHandlers signIn;
    ProfileHandlers profile;
    PasswordReset reset;
    DeviceRegistry devices;
    MatchHandlers matches;
    // Keyed by method and path.
    std::map<std::pair<std::string, std::string>, Route> routes;
    std::unique_ptr<HttpServer> server;
    std::unique_ptr<ExpiryPurger> purger;
};

// Parts is given settings_ rather than the parameter, which has been moved from by then. Nothing
// listens yet: the purger is created only in Start.
AccountService::AccountService(Store& store, AccountSettings settings, std::unique_ptr<Mailer> mailer)
    : settings_(std::move(settings)) {
    parts_ = std::make_unique<Parts>(store, settings_, std::move(mailer));
    AddRoutes();
    HttpServer::Options options;
    options.host = settings_.host;
    options.port = settings_.port;
    options.certificateFile = settings_.certificateFile;
    options.privateKeyFile = settings_.privateKeyFile;
    options.limits = settings_.limits;
    // Must follow the copy of the limits, which would otherwise overwrite the keep-alive time with
    // their own idle timeout.
    options.limits.idleTimeout = std::chrono::seconds(settings_.keepAliveSeconds);
    options.maxConnections = settings_.maxConnections;
    options.workers = settings_.threads;
    // A single unreadable entry stops construction, instead of the service running with a shorter
    // list than configured.
    const auto proxies = TrustedProxies::Parse(settings_.trustedProxies);
    if (!proxies) {
        throw std::runtime_error("a trusted proxy is not an address or network");
    }
    options.trustedProxies = *proxies;
    // For replies the server makes without calling Handle, so that a client gets the same JSON
    // shape there too.
    options.refusal = [](int status) { return JsonReply(status, Refused(StatusText(status))); };
    options.log = [this](std::string_view line) { Log(std::string(line)); };
    try {
        // The server is created here and not in Start so that an unusable certificate or key fails
        // construction. The callbacks capture this, which is why the service can be neither copied
        // nor moved.
        parts_->server = std::make_unique<HttpServer>(
            std::move(options), [this](const HttpRequest& request) { return Handle(request); });
    } catch (const std::runtime_error&) {
        throw std::runtime_error("the account service's certificate or key could not be used");
    }
}

// Stops the server before any member is destroyed, since running requests use both settings_ and
// parts_.
AccountService::~AccountService() {
    Stop();
}

void AccountService::Log(const std::string& line) const {
    if (settings_.log) {
        settings_.log(line);
    }
}

// The port is 0 until Start has succeeded, so the address is usable only after that.
std::string AccountService::BaseUrl() const {
    return "https://" + settings_.host + ":" + std::to_string(port_);
}

std::string AccountService::FallbackUrl() const {
    // An address of every interface names no host a link could reach.
    const bool everywhere = settings_.host.empty() || settings_.host == "0.0.0.0" || settings_.host == "::";
    return everywhere ? "https://localhost:" + std::to_string(port_) : BaseUrl();
}

HttpReply AccountService::Handle(const HttpRequest& request) {
    // The match is exact on both parts, so a GET of "/login.php" finds nothing. The table is
    // filled in the constructor and only read afterwards, so workers need no lock.
    const auto route = parts_->routes.find({request.method, request.path});
    if (route == parts_->routes.end()) {
        // The path is the client's own text; cutting it at 64 bytes keeps a long one from filling
        // the log.
        Log(request.method + " " + request.path.substr(0, 64) + " from " + request.remoteAddress +
            ": status 404");
        return JsonReply(404, Refused(StatusText(404)));
    }
    // The POST wrapper turns its handler's exceptions into replies itself, so this mainly serves
    // the reset form's pages.
    try {
        return route->second(request);
    } catch (const std::exception&) {
        Log("a request failed inside the service");
        return JsonReply(500, Refused("The request could not be handled."));
    }
}

void AccountService::AddRoutes() {
    auto& routes = parts_->routes;
    using Handler = std::function<json(const RequestFields&, const Caller&)>;
    // Wraps a handler into a route that parses the form, times the call, logs the outcome and
    // answers JSON. The route copies path and handler because it outlives this call; the reference
    // to routes is used only while registering.
    const auto post = [this, &routes](const std::string& path, Handler handler) {
        routes[{"POST", path}] = [this, path, handler](const HttpRequest& request) {
            const auto started = std::chrono::steady_clock::now();
            json reply;
            std::string outcome = "ok";
            try {
                reply = handler(RequestFields(FieldsOf(request)), CallerOf(request));
                // A handler can refuse by returning an error reply or by throwing Refusal; both
                // are logged as "refused: " and the text.
                if (reply.value("hasError", false)) {
                    outcome = "refused: " + reply.value("error", std::string());
                }
            } catch (const Refusal& refusal) {
                // A Refusal's text is written for the user, so unlike other exceptions' it goes
                // into both reply and log.
                reply = Refused(refusal.what());
                outcome = std::string("refused: ") + refusal.what();
            } catch (const std::exception&) {
                // The exception's text stays out of the reply and the log: it may quote a value.
                reply = Refused("The request could not be handled.");
                outcome = "failed";
            }
            const auto millis =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started);
            Log("POST " + path + " from " + request.remoteAddress + ": " + outcome + " (" +
                std::to_string(static_cast<long long>(millis.count())) + " ms)");
            // The status is 200 even for a refusal or failure, so a client has to read "hasError"
            // to tell them apart.
            return JsonReply(200, reply);
        };
    };
    auto& signIn = parts_->signIn;
    auto& profile = parts_->profile;
    using namespace std::placeholders;
    // The bound pointers lead into Parts, which stays at one heap address for the service's life,
    // so they remain valid as long as the routes do.
    post("/register.php", std::bind(&SignInHandlers::Register, &signIn, _1, _2));
    post("/login.php", std::bind(&SignInHandlers::Login, &signIn, _1, _2));
    post("/login_via_token.php", std::bind(&SignInHandlers::LoginViaToken, &signIn, _1, _2));
    // Gives "/login_google.php" and its siblings; each lambda copies its provider's name, as the
    // loop variable ends with its round.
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
    post("/match_history.php", std::bind(&MatchHandlers::History, &parts_->matches, _1, _2));
    post("/match_replay.php", std::bind(&MatchHandlers::Replay, &parts_->matches, _1, _2));
    post("/game_register/register_device.php",
         std::bind(&DeviceRegistry::Register, &parts_->devices, _1, _2));

    // The balancer's health check: 200 while serving, 503 once a drain began. Not logged: a balancer
    // asks every second or so.
    routes[{"GET", "/health"}] = [this](const HttpRequest&) {
        // The flag is atomic because BeginDrain may set it while workers read it.
        if (draining_) {
            auto reply = Refused("This server is stopping.");
            reply["state"] = "draining";
            return JsonReply(503, reply);
        }
        auto reply = Accepted();
        reply["state"] = "serving";
        return JsonReply(200, reply);
    };

    // One path serves both methods: GET shows the form and POST submits it.
    const std::string formPath(PasswordReset::FormPath);
    const auto page = [](std::string html) {
        HttpReply reply;
        reply.contentType = "text/html; charset=utf-8";
        reply.body = std::move(html);
        SetPageHeaders(reply);
        return reply;
    };
    routes[{"GET", formPath}] = [this, formPath, page](const HttpRequest& request) {
        const auto fields = FieldsOf(request);
        const auto token = fields.find("token");
        auto reply = page(
            parts_->reset.FormPage(token == fields.end() ? std::string() : token->second, CallerOf(request)));
        // Logs the bare path, without the query, because the query holds the reset token.
        Log("GET " + formPath + " from " + request.remoteAddress);
        return reply;
    };
    routes[{"POST", formPath}] = [this, formPath, page](const HttpRequest& request) {
        auto reply = page(parts_->reset.Submit(RequestFields(FieldsOf(request)), CallerOf(request)));
        Log("POST " + formPath + " from " + request.remoteAddress);
        return reply;
    };
}

bool AccountService::Start() {
    auto& server = *parts_->server;
    // On failure no purger exists, so a later Stop or the destructor finds nothing to undo.
    if (!server.Start()) {
        return false;
    }
    // With port 0 in the settings the number is known only once the server is bound, and
    // FallbackUrl and BaseUrl below are built from it.
    port_ = server.Port();
    parts_->reset.SetFallbackUrl(FallbackUrl());
    parts_->purger = std::make_unique<ExpiryPurger>(
        parts_->store, settings_.purgeInterval, settings_.deviceRetention,
        [this](const std::string& line) { Log(line); }, settings_.attempts);
    Log("account service listening on " + BaseUrl());
    return true;
}

void AccountService::Stop() {
    // The purger doubles as the mark of a started service: a Stop before Start, or a second one,
    // does nothing.
    if (parts_ && parts_->server && parts_->purger) {
        parts_->server->Stop();
        // No request runs any more: the mails their replies promised go out before Stop returns.
        parts_->reset.Finish();
        // Comes last, and clears the mark that the condition above tests.
        parts_->purger.reset();
    }
}

// Each part is tried even when another fails, and the problems are joined with "; ". settings_
// itself is not replaced, so values not handled here stay as they were at construction.
std::string AccountService::Reload(const AccountSettings& settings, bool certificates) {
    std::string problems;
    parts_->server->SetMaxConnections(settings.maxConnections);
    try {
        parts_->providers.Reload(settings.providers);
    } catch (const std::exception& error) {
        problems += std::string("identity-provider keys kept: ") + error.what();
    }
    if (certificates &&
        !parts_->server->ReloadCertificate(settings.certificateFile, settings.privateKeyFile)) {
        problems += std::string(problems.empty() ? "" : "; ") + "certificate kept: the files cannot be used";
    }
    return problems;
}

std::size_t AccountService::Connections() const {
    return parts_->server->Connections();
}

bool AccountService::ReloadCertificate() {
    // Reads the files again from the paths given at construction, which suits certificates renewed
    // in place.
    return parts_->server->ReloadCertificate(settings_.certificateFile, settings_.privateKeyFile);
}

} // namespace bfs
