#pragma once

#include "server/account/AccountSettings.h"
#include "server/account/Mailer.h"
#include "server/http/HttpMessage.h"
#include "server/store/Store.h"

#include <atomic>
#include <memory>
#include <string>

namespace bfs {

// The account service over HTTPS: every request of the game's account client and its device
// registration, answered as form posts with JSON replies, plus the password-reset form. It serves
// from Start until Stop: one event loop for every connection, the paths on a pool of workers.
class AccountService {
public:
    // A service over the store with the settings; reset mails go to `mailer`, or when it is null
    // to the settings' SMTP relay, or without one to their outbox folder. Throws std::runtime_error when the
    // certificate, the key or a provider's keys cannot be used.
    AccountService(Store& store, AccountSettings settings, std::unique_ptr<Mailer> mailer = nullptr);
    ~AccountService();
    AccountService(const AccountService&) = delete;
    AccountService& operator=(const AccountService&) = delete;

    // Binds the address and starts serving; false when the address cannot be bound.
    bool Start();

    // Stops serving and waits for the threads; requests under way are finished first.
    void Stop();

    // Serves new connections with the certificate files of the settings as they are now; false
    // (the old certificate kept) when they cannot be used.
    bool ReloadCertificate();

    // Takes the changeable parts of new settings: the connection limit, the identity providers'
    // keys, and, when `certificates`, the certificate files read again. Answers a problem to log
    // (whatever failed kept its old value), or an empty text.
    std::string Reload(const AccountSettings& settings, bool certificates);

    // Begins a drain: from here on "/health" answers 503, so that a balancer sends new connections
    // to the other instances while this one's matches finish; requests are still answered.
    void BeginDrain() { draining_ = true; }

    // Connections open at this moment.
    std::size_t Connections() const;

    // The port it listens on (the system's choice when the settings said 0).
    int Port() const { return port_; }

    // "https://<host>:<port>".
    std::string BaseUrl() const;
    // Where reset links point when neither --public-url nor the request's host gives the address:
    // the listen address, or localhost for one of every interface.
    std::string FallbackUrl() const;

private:
    struct Parts;

    void AddRoutes();
    // Answers one request on a worker thread.
    HttpReply Handle(const HttpRequest& request);
    void Log(const std::string& line) const;

    AccountSettings settings_;
    std::unique_ptr<Parts> parts_;
    int port_ = 0;
    std::atomic<bool> draining_{false};
};

} // namespace bfs
