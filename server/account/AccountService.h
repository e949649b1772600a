#pragma once

#include "server/account/AccountSettings.h"
#include "server/account/Mailer.h"
#include "server/store/Store.h"

#include <memory>
#include <string>

namespace bfs {

// The account service over HTTPS: every request of the game's account client and its device
// registration, answered as form posts with JSON replies, plus the password-reset form. It serves
// on its own threads from Start until Stop.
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
    void Log(const std::string& line) const;

    AccountSettings settings_;
    std::unique_ptr<Parts> parts_;
    int port_ = 0;
};

} // namespace bfs
