#pragma once

#include "server/account/Mailer.h"
#include "server/http/WorkerPool.h"

#include <functional>
#include <string>

namespace bfs {

// Delivers mails through an SMTP relay with libcurl, on a thread of its own: Send only queues the
// mail, so a request's reply takes no longer when a mail goes out (the reset reply must not tell
// whether an address has an account). With a user name the connection must be encrypted (STARTTLS
// or smtps://); without one, STARTTLS is used when the relay offers it.
class SmtpMailer : public Mailer {
public:
    struct Relay {
        // "smtp://host:port" or "smtps://host:port".
        std::string url;
        std::string user;
        std::string password;
        // The sender, "Name <address>" or a bare address.
        std::string from;
    };

    // `log` hears of every mail that could not be delivered (never its content).
    SmtpMailer(Relay relay, std::function<void(const std::string&)> log);
    // Delivers what is queued, then ends the thread.
    ~SmtpMailer() override;

    void Send(const std::string& to, const std::string& subject, const std::string& body) override;

    // The address inside "Name <address>", or the text itself.
    static std::string AddressOf(const std::string& sender);

private:
    struct Mail {
        std::string to;
        std::string message;
    };

    void Deliver(const Mail& mail);

    Relay relay_;
    std::function<void(const std::string&)> log_;
    // Last, so that it delivers what is queued while the relay and the log are still there; one
    // thread, so mails go out in the order they were queued.
    WorkerPool deliveries_{1};
};

} // namespace bfs
