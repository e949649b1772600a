// libFuzzer target: answers one request of Services with the input, through DB's responder, and
// checks that the request raises exactly one completion event (none for the leaderboard's empty
// reply) and no other event, and that no log line holds a secret the request sent or a "session"
// value of the input, nor a failure text that quotes the reply. The log is searched in every way a peer may
// spell a value (as it stands, JSON-escaped, percent- and form-encoded), by decoding each line here rather
// than by asking the client's mask which spellings it knows.
//
// Input: the first byte chooses how the answer arrives (by its low two bits): 0 and 1 a reply with
// a status below 400 whose body is the rest; 2 a status of 500 with the rest as body; 3 a
// connection failure whose description is the rest and no body. Its upper six bits choose the
// request (modulo the number of requests, new ones appended so the seeds keep theirs): one request per input,
// so that an input costs one handler's run.
#include "account/DB.h"
#include "account/Services.h"
#include "platform/GameObject.h"
#include "platform/headless/HeadlessEngine.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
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

bool HexValue(char c, unsigned& value) {
    if (c >= '0' && c <= '9') {
        value = static_cast<unsigned>(c - '0');
    } else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') {
        value = static_cast<unsigned>((c | 0x20) - 'a' + 10);
    } else {
        return false;
    }
    return true;
}

bool Hex4(std::string_view text, std::size_t at, unsigned& code) {
    code = 0;
    for (std::size_t k = at; k < at + 4; ++k) {
        unsigned digit = 0;
        if (k >= text.size() || !HexValue(text[k], digit)) {
            return false;
        }
        code = code * 16 + digit;
    }
    return true;
}

void PutUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
        return;
    }
    char bytes[4];
    int count = 0;
    unsigned lead = 0;
    if (code < 0x800) {
        count = 2;
        lead = 0xC0;
    } else if (code < 0x10000) {
        count = 3;
        lead = 0xE0;
    } else {
        count = 4;
        lead = 0xF0;
    }
    for (int k = count - 1; k > 0; --k) {
        bytes[k] = static_cast<char>(0x80 | (code & 0x3F));
        code >>= 6;
    }
    bytes[0] = static_cast<char>(lead | code);
    out.append(bytes, static_cast<std::size_t>(count));
}

// The length of the JSON escape at text[at] == '\\' and what it stands for, or 0 when it is none
// (a lone surrogate, too few digits, an unknown letter).
std::size_t JsonEscape(std::string_view text, std::size_t at, std::string& out) {
    if (at + 1 >= text.size()) {
        return 0;
    }
    const char letter = text[at + 1];
    switch (letter) {
    case '"':
    case '\\':
    case '/':
        out += letter;
        return 2;
    case 'b':
        out += '\b';
        return 2;
    case 'f':
        out += '\f';
        return 2;
    case 'n':
        out += '\n';
        return 2;
    case 'r':
        out += '\r';
        return 2;
    case 't':
        out += '\t';
        return 2;
    case 'u':
        break;
    default:
        return 0;
    }
    unsigned code = 0;
    if (!Hex4(text, at + 2, code) || (code >= 0xDC00 && code < 0xE000)) {
        return 0;
    }
    if (code < 0xD800 || code >= 0xE000) {
        PutUtf8(out, code);
        return 6;
    }
    unsigned low = 0;
    if (at + 7 < text.size() && text[at + 6] == '\\' && text[at + 7] == 'u' && Hex4(text, at + 8, low) &&
        low >= 0xDC00 && low < 0xE000) {
        PutUtf8(out, 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00));
        return 12;
    }
    return 0;
}

// The text with its JSON string escapes resolved; what is not an escape stays as it stands.
std::string JsonDecoded(std::string_view text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t taken = text[i] == '\\' ? JsonEscape(text, i, out) : 0;
        if (taken == 0) {
            out += text[i];
        }
        i += std::max<std::size_t>(taken, 1);
    }
    return out;
}

// The text with %XX escapes (either case) resolved, and with "+" as a blank when it is a form.
std::string PercentDecoded(std::string_view text, bool form) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned high = 0;
        unsigned low = 0;
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1], high) &&
            HexValue(text[i + 2], low)) {
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else if (form && text[i] == '+') {
            out += ' ';
        } else {
            out += text[i];
        }
    }
    return out;
}

// Every reading of a text in which a peer's echo may spell a value.
std::vector<std::string> Decodings(std::string_view text) {
    std::vector<std::string> decodings{std::string(text), JsonDecoded(text)};
    for (std::size_t k = 0; k < 2; ++k) {
        for (const bool form : {false, true}) {
            decodings.push_back(PercentDecoded(decodings[k], form));
        }
    }
    return decodings;
}

bool SpelledIn(const std::vector<std::string>& decodings, const std::string& value) {
    for (const auto& decoding : decodings) {
        if (decoding.find(value) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// The string values after every quoted "session" and a colon, in any reading of the text, whether
// or not the text as a whole is JSON.
std::vector<std::string> LooseSessionValues(std::string_view text) {
    std::vector<std::string> values;
    for (const auto& decoding : Decodings(text)) {
        const std::string key = "\"session\"";
        for (auto at = decoding.find(key); at != std::string::npos; at = decoding.find(key, at + 1)) {
            std::size_t k = at + key.size();
            const auto blanks = [&] {
                while (k < decoding.size() && (decoding[k] == ' ' || decoding[k] == '\t' ||
                                               decoding[k] == '\r' || decoding[k] == '\n')) {
                    ++k;
                }
            };
            blanks();
            if (k >= decoding.size() || decoding[k] != ':') {
                continue;
            }
            ++k;
            blanks();
            if (k >= decoding.size() || decoding[k] != '"') {
                continue;
            }
            std::size_t end = k + 1;
            while (end < decoding.size() && decoding[end] != '"') {
                end += decoding[end] == '\\' ? 2 : 1;
            }
            values.push_back(JsonDecoded(
                std::string_view(decoding).substr(k + 1, std::min(end, decoding.size()) - k - 1)));
        }
    }
    return values;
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

// The prefixes of the lines that carry a masked reply, each with the path of its request.
const std::vector<std::pair<std::string, std::string>> ReplyPrefixes{
    {"loginImpl => ", "/login.php"},
    {"loginViaTokenImpl=>", "/login_via_token.php"},
    {"registerUserImpl=>", "/register.php"},
    {"RegisterDeviceImpl=>", "/game_register/register_device.php"},
    {"reset response ", "/request_reset_password.php"},
    {"changePasswordImpl=>", "/change_password.php"},
    {"requestDeleteAccountImpl response ", "/delete_account.php"},
    {"searchFriendImpl=>", "/find_user.php"},
    {"addFriendImpl=>", "/friend_add.php"},
    {"removeFriendImpl=>", "/friend_remove.php"},
    {"getFriendsListImpl=>", "/friends_list.php"},
    {"getLeaderboardImpl=>", "/leaderboard.php"},
    {"getMatchHistoryImpl=>", "/match_history.php"},
    {"getMatchReplayImpl=>", "/match_replay.php"},
};

// Every other line a request may write: fixed texts and failure descriptions naming only keys the
// client reads.
bool IsOwnLine(const std::string& line) {
    static const std::regex described = [] {
        const std::string key =
            "\"(activated|automatic|avatar|date|device_id|email|ending|error|friends|hasError|hit|id|list|"
            "match|matches|max_seconds_for_placement|max_seconds_per_shoot|mine|ms|myFleet|opponent|"
            "opponentAvatar|opponentFleet|outcome|points|pointsAfter|pointsBefore|release_manager|"
            "seconds_before_placement_timer_appears|seconds_before_shooting_timer_appears|session|shots|"
            "sunk|update_required|update_url|username|usernameNeeded|usernameTaken|x|y)\"(\\[[0-9]+\\])?";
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
        "The reply nests deeper than 8 levels.",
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
    for (const auto& [prefix, path] : ReplyPrefixes) {
        if (line.starts_with(prefix)) {
            return line.substr(prefix.size());
        }
    }
    return std::nullopt;
}

// One request as the runner received it.
struct Sent {
    std::string url;
    std::string body;
};

// The request a log line belongs to, when the line tells: an exchange line by its address, a reply
// line by its prefix. Failure lines of the exchanges ("WWW Error: ") do not tell.
const Sent* RequestOf(std::string_view line, const std::vector<Sent>& requests) {
    std::string_view path;
    for (const auto& [prefix, prefixPath] : ReplyPrefixes) {
        if (line.starts_with(prefix)) {
            path = prefixPath;
        }
    }
    for (const auto& request : requests) {
        const bool byAddress = line.starts_with("WWW Ok!: ") && line.ends_with(" url:" + request.url);
        if (byAddress || (!path.empty() && request.url.ends_with(path))) {
            return &request;
        }
    }
    return nullptr;
}

// Whether the request's form carried the secret as one of its values.
bool Carries(const Sent& request, const std::string& secret) {
    std::string_view body = request.body;
    while (!body.empty()) {
        const auto field = body.substr(0, body.find('&'));
        body.remove_prefix(std::min(body.size(), field.size() + 1));
        const auto equals = field.find('=');
        if (equals != std::string_view::npos && PercentDecoded(field.substr(equals + 1), true) == secret) {
            return true;
        }
    }
    return false;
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
            {"onGetMatchHistoryCompleted", &services.onGetMatchHistoryCompleted},
            {"onGetMatchReplayCompleted", &services.onGetMatchReplayCompleted},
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

// One request of Services, the event it completes with, and how often that event is raised for a
// reply (the leaderboard says nothing for an empty one).
struct Request {
    void (*start)(Services&);
    const char* event;
    bool silentWhenEmpty = false;
};

const Request Requests[] = {
    {[](Services& s) { s.login(Email, Password); }, "onLogin"},
    {[](Services& s) { s.loginViaToken(Token); }, "onLogin"},
    {[](Services& s) { s.facebookLogin(ProviderToken, "claimed"); }, "onFacebookLogin"},
    {[](Services& s) { s.googleLogin(ProviderToken, std::nullopt); }, "onGoogleLogin"},
    {[](Services& s) { s.appleLogin(ProviderToken, ""); }, "onAppleLogin"},
    {[](Services& s) { s.registerUser("name", Email, Password); }, "onRegisterUserCompleted"},
    {[](Services& s) { s.RegisterDevice(); }, "onRegisterDeviceCompleted"},
    {[](Services& s) { s.requestPasswordReset(Email); }, "onRequestPasswordResetCompleted"},
    {[](Services& s) { s.changePassword(Password, NewPassword); }, "onChangePasswordComplete"},
    {[](Services& s) { s.requestDeleteAccount(); }, "onRequestPasswordResetCompleted"},
    {[](Services& s) { s.setAvatar(3); }, "onSetAvatarCompleted"},
    {[](Services& s) { s.searchFriend("who"); }, "onSearchCompleted"},
    {[](Services& s) { s.addFriend("friend@example.org"); }, "onAddFriendCompleted"},
    {[](Services& s) { s.removeFriend("friend@example.org"); }, "onRemoveFriendCompleted"},
    {[](Services& s) { s.getFriendsList(); }, "onGetFriendsListCompleted"},
    {[](Services& s) { s.getLeaderboard(); }, "onGetLeaderboardListCompleted", true},
    {[](Services& s) { s.getMatchHistory(); }, "onGetMatchHistoryCompleted"},
    {[](Services& s) { s.getMatchReplay(7); }, "onGetMatchReplayCompleted"},
};

constexpr int RequestCount = 1;

// The chosen request's event raised once (none for a silent empty reply), every other event never.
void CheckEvents(const Events& events, const Request& request, bool emptyText) {
    for (const auto& [name, count] : events.counts) {
        const int expected = name == request.event && !(request.silentWhenEmpty && emptyText) ? 1 : 0;
        if (count != expected) {
            Fail(name + " raised " + std::to_string(count) + " times instead of " + std::to_string(expected));
        }
    }
}

// Values worth looking for: not empty, and without the placeholder's "*" (the placeholder itself
// may make those up).
std::vector<std::string> Searchable(const std::vector<std::string>& values) {
    std::vector<std::string> kept;
    for (const auto& value : values) {
        if (!value.empty() && value.find('*') == std::string::npos) {
            kept.push_back(value);
        }
    }
    return kept;
}

void CheckLog(const std::vector<std::string>& lines, std::string_view input,
              const std::vector<Sent>& requests, const std::vector<std::string>& sessionValues,
              const std::optional<std::string>& ownError) {
    static const std::vector<std::string> secrets{Password, NewPassword, Token, ProviderToken, Session};
    std::vector<std::string> urls;
    for (const auto& request : requests) {
        urls.push_back(request.url);
    }
    // A reply may carry a secret that its own request did not send; the lines of the other
    // requests may then show it, since each exchange masks only what it sent.
    const auto inputDecodings = Decodings(input);
    std::map<std::string, int> notSending;
    std::map<std::string, int> failureLinesWith;
    for (const auto& secret : secrets) {
        for (const auto& request : requests) {
            notSending[secret] += !Carries(request, secret);
        }
    }
    const auto sessions = Searchable(sessionValues);
    int exchanges = 0;
    for (const auto& line : lines) {
        const auto lineDecodings = Decodings(line);
        const Sent* request = RequestOf(line, requests);
        for (const auto& secret : secrets) {
            if (!SpelledIn(lineDecodings, secret)) {
                continue;
            }
            if (request && Carries(*request, secret)) {
                Fail("a secret is in a log line of the request that sent it: " + secret, line);
            }
            if (!SpelledIn(inputDecodings, secret)) {
                Fail("a secret the client sent is in the log: " + secret, line);
            }
            failureLinesWith[secret] += !request && line.starts_with("WWW Error: ");
        }
        const auto answer = AnswerPart(line, urls, ownError);
        if (!answer) {
            if (!IsOwnLine(line)) {
                Fail("an unexpected log line", line);
            }
            continue;
        }
        exchanges += line.starts_with("WWW ");
        const auto answerDecodings = Decodings(*answer);
        for (const auto& session : sessions) {
            if (SpelledIn(answerDecodings, session)) {
                Fail("a session value of the reply is in the log: " + session, line);
            }
        }
    }
    for (const auto& secret : secrets) {
        if (failureLinesWith[secret] > notSending[secret]) {
            Fail("more failure lines hold a secret than requests did not send it: " + secret);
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
    const auto& request = Requests[(data[0] >> 2) % std::size(Requests)];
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
    std::vector<Sent> requests;
    db.responder = [&](const std::string& url, const std::optional<std::string>& body) {
        requests.push_back({url, body.value_or("")});
        return answer;
    };
    engine.scene.Flush();
    services.email = Email;
    services.sessionString = Session;
    services.myUsername = "name";
    {
        Events events(services);
        request.start(services);
        for (int frame = 0; services.RoutineCount() > 0; ++frame) {
            if (frame == 5) {
                Fail("requests still under way after five frames");
            }
            engine.Step();
        }
        if (static_cast<int>(requests.size()) != RequestCount) {
            Fail("the request did not reach the request runner once");
        }
        CheckEvents(events, request, answer.Text.empty());
        if (services.RegisteringDevice) {
            Fail("the device registration is still marked under way");
        }
    }
    std::vector<std::string> sessionValues;
    for (const auto* text : {&answer.Text, answer.Error ? &*answer.Error : nullptr}) {
        if (text) {
            for (auto values : {SessionValues::Of(*text), LooseSessionValues(*text)}) {
                sessionValues.insert(sessionValues.end(), values.begin(), values.end());
            }
        }
    }
    CheckLog(engine.platform.log.Lines(), rest, requests, sessionValues,
             mode == 2 ? answer.Error : std::optional<std::string>());

    engine.scene.Destroy(object);
    engine.Step();
    Services::ResetInstance();
    return 0;
}
