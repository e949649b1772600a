#pragma once

#include "server/account/AccountSettings.h"
#include "server/account/CertificateNames.h"
#include "server/account/Mailer.h"
#include "server/account/PasswordHasher.h"
#include "server/account/SignInBackoff.h"
#include "server/account/SignInHandlers.h"
#include "server/http/WorkerPool.h"
#include "server/store/Store.h"

#include <nlohmann/json.hpp>

#include <string>

namespace bfs {

class RequestFields;

// The forgotten-password flow: a request mails a one-time link; the link opens a small HTML form,
// served by the service, that sets a new password and ends every session of the account.
class PasswordReset {
public:
    // The path of the link and of the form's post.
    static constexpr std::string_view FormPath = "/reset_password";

    PasswordReset(Store& store, const AccountSettings& settings, PasswordHasher& hasher, Mailer& mailer);

    // Sets the start of a link when neither the configured public address nor the request's host
    // gives one (see LinkBase).
    void SetFallbackUrl(std::string url) { fallbackUrl_ = std::move(url); }

    // The start of a reset link for a request: the configured public address; else the host the
    // request was sent to, when the certificate covers it (a Host the certificate does not cover
    // could point the link at someone else's server); else the fallback.
    std::string LinkBase(const Caller& caller) const;

    // "/request_reset_password.php": "email" (an address or a user name). Only the field is checked
    // before the reply; finding the account, storing the token and mailing the link happen after it on
    // a worker, so the reply is the same, and as quick, whether or not an account has that address. A
    // burst of requests mails at most a few links.
    nlohmann::json Request(const RequestFields& fields, const Caller& caller);

    // Finishes every request's mail work still queued; later requests do theirs before replying.
    void Finish() { mailWork_.Stop(); }

    // The page of a link (GET with "token"): the form, or a page saying the link no longer works.
    std::string FormPage(const std::string& token, const Caller& caller);

    // The form's post ("token", "password", "confirm"): the page that tells how it went.
    std::string Submit(const RequestFields& fields, const Caller& caller);

private:
    void MailLink(const std::string& name, const Caller& caller);
    void SendMail(const std::string& to, const std::string& subject, const std::string& body);
    static std::string Page(const std::string& title, const std::string& body);
    static std::string Form(const std::string& token, const std::string& problem);

    Store& store_;
    const AccountSettings& settings_;
    PasswordHasher& hasher_;
    Mailer& mailer_;
    std::string fallbackUrl_;
    CertificateNames certificateNames_;
    SignInBackoff mails_;
    // Last, so that the queued work finishes while everything it uses is still there; one thread,
    // so the work runs in the order it was posted.
    WorkerPool mailWork_{1};
};

// Text with &, <, >, " and ' written as HTML character references.
std::string HtmlEscaped(std::string_view text);

} // namespace bfs
