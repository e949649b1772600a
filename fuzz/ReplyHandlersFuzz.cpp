// libFuzzer target: answers every request of Services with the input, through DB's responder, and
// checks that each request raises exactly one completion event (none for the leaderboard's empty
// reply), and that no log line holds a secret the requests sent or a "session" value of the input,
// nor a failure text that quotes the reply.
//
// Input: the first byte chooses how the answer arrives (by its low two bits): 0 and 1 a reply with
// a status below 400 whose body is the rest; 2 a status of 500 with the rest as body; 3 a
// connection failure whose description is the rest and no body.
#include "account/DB.h"
#include "account/Services.h"
#include "platform/GameObject.h"
#include "platform/headless/HeadlessEngine.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace {

using bf::Services;
using bf::ServicesEventArgs;

// Secrets put into the forms. None holds a blank or ">", so none can be made up of a log line's own
// prefix or address and a piece of the reply.
const std::string Email = "fz@example.org";
const std::string Password = "Pw/fz\"Q7";
const std::string NewPassword = "N3w-fz-Q8";
const std::string Token = "T0k3n-fz-Q9";
const std::string ProviderToken = "Pr0v1d3r-fz-QA";
const std::string Session = "S3ss10n/fz-QB";
const std::string Base = "https://127.0.0.1:9";

// Stops the run with a message; libFuzzer keeps the input that caused it.
[[noreturn]] void Fail(const std::string& what, std::string_view detail = {}) {
    std::fprintf(stderr, "ReplyHandlersFuzz: %s\n  %.*s\n", what.c_str(), static_cast<int>(detail.size()),
                 detail.data());
    std::abort();
}

// The spellings in which a text may stand in a reply: as is, JSON-escaped with and without
// non-ASCII escapes, and each with escaped slashes.
std::vector<std::string> Spellings(const std::string& text) {
    std::vector<std::string> forms{text};
    for (const bool ascii : {false, true}) {
        const auto quoted =
            nlohmann::json(text).dump(-1, ' ', ascii, nlohmann::json::error_handler_t::replace);
        forms.push_back(quoted.substr(1, quoted.size() - 2));
    }
    for (std::size_t k = 0, count = forms.size(); k < count; ++k) {
        std::string slashed;
        for (const char c : forms[k]) {
            slashed += c == '/' ? std::string("\\/") : std::string(1, c);
        }
        forms.push_back(std::move(slashed));
    }
    return forms;
}

// Collects the string values of "session" keys, at any depth, as far as the text reads as JSON:
// a text cut short or broken later still yields the values before the break.
class SessionValues : public nlohmann::json_sax<nlohmann::json> {
public:
    static std::vector<std::string> Of(std::string_view text) {
        SessionValues values;
        nlohmann::json::sax_parse(text, &values, nlohmann::json::input_format_t::json, /*strict=*/false);
        return std::move(values.found_);
    }

    bool null() override { return Value(); }
    bool boolean(bool) override { return Value(); }
    bool number_integer(number_integer_t) override { return Value(); }
    bool number_unsigned(number_unsigned_t) override { return Value(); }
    bool number_float(number_float_t, const string_t&) override { return Value(); }
    bool string(string_t& value) override {
        if (sessionNext_) {
            found_.push_back(value);
        }
        return Value();
    }
    bool binary(binary_t&) override { return Value(); }
    bool start_object(std::size_t) override { return Value(); }
    bool key(string_t& name) override {
        sessionNext_ = name == "session";
        return true;
    }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return Value(); }
    bool end_array() override { return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

private:
    bool Value() {
        sessionNext_ = false;
        return true;
    }

    bool sessionNext_ = false;
    std::vector<std::string> found_;
};

// The prefixes of the lines that carry a masked reply.
const std::vector<std::string> ReplyPrefixes{
    "loginImpl => ",
    "loginViaTokenImpl=>",
    "registerUserImpl=>",
    "RegisterDeviceImpl=>",
    "reset response ",
    "changePasswordImpl=>",
    "requestDeleteAccountImpl response ",
    "searchFriendImpl=>",
    "addFriendImpl=>",
    "removeFriendImpl=>",
    "getFriendsListImpl=>",
    "getLeaderboardImpl=>",
};

// Every other line a request may write: fixed texts and failure descriptions naming only keys the
// client reads.
bool IsOwnLine(const std::string& line) {
    static const std::regex described = [] {
        const std::string key =
            "\"(activated|avatar|device_id|email|error|friends|hasError|id|list|max_seconds_for_placement|"
            "max_seconds_per_shoot|points|release_manager|seconds_before_placement_timer_appears|"
            "seconds_before_shooting_timer_appears|session|update_required|update_url|username|"
            "usernameNeeded|usernameTaken)\"(\\[[0-9]+\\])?";
        const std::string path = key + "(\\." + key + ")*";
        return std::regex("The reply( lacks " + path + "|'s " + path +
                          " is not (a string|an array|a decimal integer in a string))\\.");
    }();
    static const std::vector<std::string> fixed{
        "registerUserImpl1",
        "registerUserImpl2",
        "registerUserImpl3",
        "registerUserImpl4",
        "sending email to {" + Email + "}",
        "The reply is not a JSON object.",
        "The reply nests deeper than 4 levels.",
        "The reply could not be handled.",
    };
    for (const auto& text : fixed) {
        if (line == text) {
            return true;
        }
    }
    return std::regex_match(line, described);
}

// The part of a log line that comes from the answer (empty for the exchange line of a failure
// whose description `ownError` the harness chose), or absent for a line of the client's own.
std::optional<std::string_view> AnswerPart(std::string_view line, const std::vector<std::string>& urls,
                                           const std::optional<std::string>& ownError) {
    if (line.starts_with("WWW Ok!: ")) {
        for (const auto& url : urls) {
            const auto suffix = " url:" + url;
            if (line.ends_with(suffix)) {
                return line.substr(9, line.size() - 9 - suffix.size());
            }
        }
        Fail("an exchange line without its address", line);
    }
    if (line.starts_with("WWW Error: ")) {
        if (!ownError) {
            return line.substr(11);
        }
        if (line.substr(11) != *ownError) {
            Fail("an exchange line with another failure", line);
        }
        return std::string_view();
    }
    for (const auto& prefix : ReplyPrefixes) {
        if (line.starts_with(prefix)) {
            return line.substr(prefix.size());
        }
    }
    return std::nullopt;
}

// The scene that every input reuses: a fresh object with DB and Services per input.
struct Harness {
    Harness() {
        engine.platform.configuration.Set(bf::Configuration::AccountServiceUrl, Base);
        engine.platform.configuration.Set(bf::Configuration::DeviceRegistrationUrl, Base + "/");
        engine.Step();
    }
    bf::HeadlessEngine engine;
};

Harness& Shared() {
    static auto* harness = new Harness();
    return *harness;
}

// Counts the raises of every completion event and checks each event's data.
class Events {
public:
    explicit Events(Services& services) {
        const std::pair<const char*, Services::CompletionEvent*> events[] = {
            {"onLogin", &services.onLogin},
            {"onFacebookLogin", &services.onFacebookLogin},
            {"onGoogleLogin", &services.onGoogleLogin},
            {"onAppleLogin", &services.onAppleLogin},
            {"onRegisterUserCompleted", &services.onRegisterUserCompleted},
            {"onForgotPasswordCompleted", &services.onForgotPasswordCompleted},
            {"onRequestPasswordResetCompleted", &services.onRequestPasswordResetCompleted},
            {"onSearchCompleted", &services.onSearchCompleted},
            {"onAddFriendCompleted", &services.onAddFriendCompleted},
            {"onRemoveFriendCompleted", &services.onRemoveFriendCompleted},
            {"onGetFriendsListCompleted", &services.onGetFriendsListCompleted},
            {"onGetLeaderboardListCompleted", &services.onGetLeaderboardListCompleted},
            {"onSetAvatarCompleted", &services.onSetAvatarCompleted},
            {"onChangePasswordComplete", &services.onChangePasswordComplete},
            {"onRegisterDeviceCompleted", &services.onRegisterDeviceCompleted},
        };
        for (const auto& entry : events) {
            const char* name = entry.first;
            auto* event = entry.second;
            counts[name] = 0;
            subscriptions_.push_back(
                event->Subscribe([this, name](Services& sender, const ServicesEventArgs& args) {
                    ++counts[name];
                    if (&sender != Services::Instance()) {
                        Fail(std::string(name) + " raised by another sender");
                    }
                    if (args.success && args.error) {
                        Fail(std::string(name) + " reports success with an error", *args.error);
                    }
                    if (sender.RegisteringDevice && std::string_view(name) == "onRegisterDeviceCompleted") {
                        Fail("the device registration is still marked under way at its event");
                    }
                }));
        }
    }
    ~Events() {
        for (auto& subscription : subscriptions_) {
            subscription.Disconnect();
        }
    }
    Events(const Events&) = delete;
    Events& operator=(const Events&) = delete;

    std::map<std::string, int> counts;

private:
    std::vector<Services::CompletionEvent::Subscription> subscriptions_;
};

void StartEveryRequest(Services& services) {
    services.login(Email, Password);
    services.loginViaToken(Token);
    services.facebookLogin(ProviderToken, "claimed");
    services.googleLogin(ProviderToken, std::nullopt);
    services.appleLogin(ProviderToken, "");
    services.registerUser("name", Email, Password);
    services.RegisterDevice();
    services.requestPasswordReset(Email);
    services.changePassword(Password, NewPassword);
    services.requestDeleteAccount();
    services.setAvatar(3);
    services.searchFriend("who");
    services.addFriend("friend@example.org");
    services.removeFriend("friend@example.org");
    services.getFriendsList();
    services.getLeaderboard();
}

constexpr int RequestCount = 16;

void CheckEvents(const Events& events, bool emptyText) {
    std::map<std::string, int> expected{
        {"onLogin", 2},
        {"onFacebookLogin", 1},
        {"onGoogleLogin", 1},
        {"onAppleLogin", 1},
        {"onRegisterUserCompleted", 1},
        {"onForgotPasswordCompleted", 0},
        {"onRequestPasswordResetCompleted", 2},
        {"onSearchCompleted", 1},
        {"onAddFriendCompleted", 1},
        {"onRemoveFriendCompleted", 1},
        {"onGetFriendsListCompleted", 1},
        {"onGetLeaderboardListCompleted", emptyText ? 0 : 1},
        {"onSetAvatarCompleted", 1},
        {"onChangePasswordComplete", 1},
        {"onRegisterDeviceCompleted", 1},
    };
    for (const auto& [name, count] : expected) {
        if (events.counts.at(name) != count) {
            Fail(name + " raised " + std::to_string(events.counts.at(name)) + " times instead of " +
                 std::to_string(count));
        }
    }
}

// Every spelling of each text, without the empty ones and those that contain the placeholder's
// "*" (the placeholder itself may make those up).
std::vector<std::string> SpellingsOf(const std::vector<std::string>& texts) {
    std::vector<std::string> forms;
    for (const auto& text : texts) {
        if (text.empty() || text.find('*') != std::string::npos) {
            continue;
        }
        for (auto& form : Spellings(text)) {
            forms.push_back(std::move(form));
        }
    }
    return forms;
}

void CheckLog(const std::vector<std::string>& lines, std::string_view input,
              const std::vector<std::string>& urls, const std::vector<std::string>& sessionValues,
              const std::optional<std::string>& ownError) {
    static const auto secrets = SpellingsOf({Password, NewPassword, Token, ProviderToken, Session});
    std::vector<std::string> unsent;
    for (const auto& secret : secrets) {
        // A reply may carry a secret that its own request did not send.
        if (input.find(secret) == std::string_view::npos) {
            unsent.push_back(secret);
        }
    }
    const auto sessions = SpellingsOf(sessionValues);
    int exchanges = 0;
    for (const auto& line : lines) {
        for (const auto& secret : unsent) {
            if (line.find(secret) != std::string::npos) {
                Fail("a secret the client sent is in the log: " + secret, line);
            }
        }
        const auto answer = AnswerPart(line, urls, ownError);
        if (!answer) {
            if (!IsOwnLine(line)) {
                Fail("an unexpected log line", line);
            }
            continue;
        }
        exchanges += line.starts_with("WWW ");
        for (const auto& session : sessions) {
            if (answer->find(session) != std::string_view::npos) {
                Fail("a session value of the reply is in the log: " + session, line);
            }
        }
    }
    if (exchanges != RequestCount) {
        Fail("not one log line per exchange: " + std::to_string(exchanges));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const int mode = data[0] & 3;
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    bf::WebResponse answer;
    if (mode == 3) {
        answer.Error = rest;
    } else {
        answer.Text = rest;
        if (mode == 2) {
            answer.Error = "500 Internal Server Error";
        }
    }

    auto& engine = Shared().engine;
    engine.platform.log.Clear();
    auto& object = engine.scene.CreateObject("Services");
    auto& db = object.AddComponent<bf::DB>();
    auto& services = object.AddComponent<Services>();
    std::vector<std::string> urls;
    db.responder = [&](const std::string& url, const std::optional<std::string>&) {
        urls.push_back(url);
        return answer;
    };
    engine.scene.Flush();
    services.email = Email;
    services.sessionString = Session;
    services.myUsername = "name";
    {
        Events events(services);
        StartEveryRequest(services);
        for (int frame = 0; services.RoutineCount() > 0; ++frame) {
            if (frame == 5) {
                Fail("requests still under way after five frames");
            }
            engine.Step();
        }
        if (static_cast<int>(urls.size()) != RequestCount) {
            Fail("not every request reached the request runner");
        }
        CheckEvents(events, answer.Text.empty());
        if (services.RegisteringDevice) {
            Fail("the device registration is still marked under way");
        }
    }
    auto sessionValues = SessionValues::Of(answer.Text);
    if (answer.Error) {
        const auto inError = SessionValues::Of(*answer.Error);
        sessionValues.insert(sessionValues.end(), inError.begin(), inError.end());
    }
    CheckLog(engine.platform.log.Lines(), rest, urls, sessionValues,
             mode == 2 ? answer.Error : std::optional<std::string>());

    engine.scene.Destroy(object);
    engine.Step();
    Services::ResetInstance();
    return 0;
}
