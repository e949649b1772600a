/*
 * Carries a forgotten password from the request to the new password. A request only queues work
 * and gets its reply; the queued work finds the account, applies a limit per account, stores the
 * digest of a random token and mails a link holding the token itself. Opening the link looks the
 * token up without using it up and shows a form. Posting the form uses the token up, stores the
 * new hash and ends the account's sessions. Problems with a post come back as HTML pages, mostly
 * the form again with a message.
 */
#include "server/account/PasswordReset.h"

#include "common/Utf8.h"
#include "server/account/AccountRules.h"
#include "server/account/Refusal.h"
#include "server/account/RequestFields.h"
#include "server/account/SessionKeeper.h"
#include "server/crypto/Tokens.h"

namespace bfs {

using nlohmann::json;

namespace {

const std::string ExpiredLink = "This link has expired or was already used. Ask for a new one in the game.";

// Three mails go out at once; each further one waits twice as long (1 s, 2 s ... 5 minutes). Each
// mail counts as a failure of the back-off, which waits only after one beyond its free failures:
// two free ones let the third mail go at once and hold the fourth.
SignInBackoff::Rules MailRules() {
    return SignInBackoff::Rules{2, std::chrono::seconds(300), std::chrono::seconds(3600)};
}

} // namespace

// Works character by character in one pass, so the & of a reference it has just written is not
// escaped again: a<"b" becomes a&lt;&quot;b&quot;. Quotes are covered because Form puts the result
// inside an attribute.
std::string HtmlEscaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The store, settings, hasher and mailer are kept as references and used by the mail worker, so
// they must outlive this object.
PasswordReset::PasswordReset(Store& store, const AccountSettings& settings, PasswordHasher& hasher,
                             Mailer& mailer)
    : store_(store), settings_(settings), hasher_(hasher), mailer_(mailer),
      certificateNames_(settings.certificateFile), mails_(MailRules(), settings.attempts, "reset mail") {}

json PasswordReset::Request(const RequestFields& fields, const Caller& caller) {
    auto name = fields.Required("email", AccountRules::MaxEmailBytes, "email address");
    // The name and the caller are copied into the task, which may run after this method has
    // returned.
    mailWork_.Post([this, name = std::move(name), caller] {
        try {
            MailLink(name, caller);
        } catch (const std::exception&) {
            // The text stays out of the log: it may quote a value.
            if (settings_.log) {
                settings_.log("a reset request could not be completed");
            }
        }
    });
    return Accepted();
}

std::string PasswordReset::LinkBase(const Caller& caller) const {
    if (!settings_.publicUrl.empty()) {
        return settings_.publicUrl;
    }
    const auto name = CertificateNames::HostName(caller.host);
    // The Host value goes into the link as it was sent, so it must hold nothing but a name (or an
    // address) and a port.
    const bool plain = caller.host.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                     "0123456789.-:[]") == std::string::npos;
    // The link takes the whole Host value rather than `name`, so that a port in it is kept.
    if (plain && certificateNames_.Covers(name)) {
        return "https://" + caller.host;
    }
    return fallbackUrl_;
}

void PasswordReset::MailLink(const std::string& name, const Caller& caller) {
    const auto account = store_.FindAccountByEmailOrUsername(name);
    ThrowIfUnavailable(account.Error());
    // An unknown name, an account without an address and a bot all end here silently; the person
    // asking has the same reply as everyone else.
    if (account && !account->email.empty() && !account->bot) {
        // Keyed by account id, so asking once by address and once by user name draws on the same
        // limit.
        const auto key = "account:" + std::to_string(account->id);
        if (!mails_.WaitFor(key, caller.steadyNow)) {
            // Counted before the token is stored and the mail is sent, so an attempt that fails
            // later still counts towards the limit.
            mails_.Failed(key, caller.steadyNow);
            const auto token = NewRandomToken();
            // The store gets only the digest, so its contents do not yield a working link. The
            // lifetime runs from the time of the request, so time spent in the queue is part of
            // it.
            const auto stored = store_.CreateResetToken(
                TokenDigest(token), account->id,
                caller.now + std::chrono::duration_cast<std::chrono::seconds>(settings_.resetLifetime));
            ThrowIfUnavailable(stored.Error());
            const auto link = LinkBase(caller) + std::string(FormPath) + "?token=" + token;
            SendMail(account->email, "Your Brinefleet password",
                     "Hello " + account->username +
                         ",\r\n\r\nsomeone asked to reset the password of your "
                         "Brinefleet account. To choose a new one, open this link within the hour:\r\n\r\n" +
                         link +
                         "\r\n\r\nIf it was not you, ignore this mail: your password stays as it "
                         "is.\r\n");
        }
    }
}

void PasswordReset::SendMail(const std::string& to, const std::string& subject, const std::string& body) {
    // A failure is only logged: the reply must look the same whether or not a mail went out.
    try {
        // Caught here rather than in Request's task, so that the log can give the mailer's reason.
        mailer_.Send(to, subject, body);
    } catch (const std::exception& failure) {
        if (settings_.log) {
            settings_.log(std::string("reset mail not delivered: ") + failure.what());
        }
    }
}

// The title is escaped here but the body is inserted as it stands, so callers must escape every
// outside value they put into it.
std::string PasswordReset::Page(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>" +
           HtmlEscaped(title) +
           "</title><style>body{font-family:sans-serif;max-width:24em;margin:3em auto;padding:0 1em;"
           "background:#0b2540;color:#eef}input{display:block;width:100%;margin:.3em 0 1em;padding:.5em;"
           "box-sizing:border-box}button{padding:.6em "
           "1.2em}.problem{color:#ff9a8a}</style></head><body><h1>" +
           HtmlEscaped(title) + "</h1>" + body + "</body></html>\n";
}

// The token travels in a hidden field, so the post brings it back without a session. The browser's
// minlength is only a convenience; Submit checks the password itself.
std::string PasswordReset::Form(const std::string& token, const std::string& problem) {
    std::string body;
    if (!problem.empty()) {
        body += "<p class=\"problem\">" + HtmlEscaped(problem) + "</p>";
    }
    body += "<form method=\"post\" action=\"" + std::string(FormPath) +
            "\"><input type=\"hidden\" name=\"token\" value=\"" + HtmlEscaped(token) +
            "\"><label>New password<input type=\"password\" name=\"password\" autocomplete=\"new-password\" "
            "required minlength=\"8\"></label><label>Repeat it<input type=\"password\" name=\"confirm\" "
            "autocomplete=\"new-password\" required minlength=\"8\"></label><button type=\"submit\">Set "
            "password</button></form>";
    return Page("Choose a new password", body);
}

std::string PasswordReset::FormPage(const std::string& token, const Caller& caller) {
    // The token comes straight from the link here, without the checks of RequestFields, so its
    // length and encoding are tested before it is hashed and looked up.
    if (token.size() > AccountRules::MaxTokenBytes || !bf::Utf8::IsValid(token)) {
        return Page("Password reset", "<p>" + HtmlEscaped(ExpiredLink) + "</p>");
    }
    const auto account = store_.FindResetToken(TokenDigest(token), caller.now);
    if (!account) {
        return Page("Password reset", "<p>" + HtmlEscaped(ExpiredLink) + "</p>");
    }
    // The token stays usable, so opening or reloading the link does not spend it.
    return Form(token, "");
}

std::string PasswordReset::Submit(const RequestFields& fields, const Caller& caller) {
    // Declared outside the try block so that the handler can tell whether the token had been read
    // when a refusal came.
    std::string token;
    try {
        token = fields.Required("token", AccountRules::MaxTokenBytes, "link");
        const auto digest = TokenDigest(token);
        // Tested early so that a dead link costs no password hash; the deciding step is
        // ConsumeResetToken further down.
        if (!store_.FindResetToken(digest, caller.now)) {
            return Page("Password reset", "<p>" + HtmlEscaped(ExpiredLink) + "</p>");
        }
        const auto password = fields.Required("password", AccountRules::MaxPasswordBytes, "password");
        // A missing repetition counts as an empty text in the comparison below.
        const auto confirm =
            fields.Optional("confirm", AccountRules::MaxPasswordBytes, "password").value_or("");
        AccountRules::CheckPassword(password);
        if (password != confirm) {
            return Form(token, "The two passwords differ.");
        }
        // Hashed before the token is used up, so that a failure while hashing leaves the link
        // working.
        const auto hash = hasher_.Hash(password);
        // Using the token up is what decides: of two posts of one form, only one sets a password.
        const auto account = store_.ConsumeResetToken(digest, caller.now);
        if (!account) {
            return Page("Password reset", "<p>" + HtmlEscaped(ExpiredLink) + "</p>");
        }
        // The password changes before the sessions end; the other way round, a sign-in with the
        // old password could slip in between and keep its session.
        ThrowIfUnavailable(store_.SetPasswordHash(*account, hash).Error());
        ThrowIfUnavailable(store_.RetireAllSessions(*account).Error());
        return Page(
            "Password changed",
            "<p>Your new password is set. Every device that was signed in has been signed out; sign in "
            "again in the game.</p>");
    } catch (const Refusal& refusal) {
        // Without a token there is no form to offer again. With one, the form returns with the
        // reason, so that the player can correct the entry under the same link.
        if (token.empty()) {
            return Page("Password reset", "<p>" + HtmlEscaped(ExpiredLink) + "</p>");
        }
        return Form(token, refusal.what());
    }
}

} // namespace bfs
