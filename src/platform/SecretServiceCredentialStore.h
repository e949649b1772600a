#pragma once

#include "platform/CredentialStore.h"

#include <chrono>
#include <memory>
#include <string>

namespace bf {

class Log;

// The credential store kept in the desktop's Secret Service (through libsecret), one item per key
// under the schema "org.brinefleet.Credentials" with the attribute "key".
//
// All libsecret calls run on one worker thread, with libsecret's blocking calls, because those can
// wait indefinitely (a prompt, a service that does not answer) and must never hold up the frame
// loop. In front of the worker sits an in-memory copy of every value: Set updates the copy and
// queues the write, so a Get right after a Set sees the new value while it is still being stored.
// Writes to a key that are still queued are replaced by the latest one.
//
// At construction the worker reads every stored item of the schema into the copy, and the
// constructor waits for that up to a time limit; if the reading comes later, values arriving then
// fill in keys not yet Set in this run. Gets never reach the service themselves.
//
// Where no Secret Service is reachable (no D-Bus session, no service on it, or a call fails), the
// values live in the in-memory copy for this run only: nothing is written anywhere else, and each
// failure is logged with the key, never the value.
class SecretServiceCredentialStore : public CredentialStore {
public:
    // How the store reaches the Secret Service and how long it waits for it.
    struct Options {
        // The schema name the items are stored under (tests use their own).
        std::string schemaName = "org.brinefleet.Credentials";

        // How long construction waits for the stored credentials to be read.
        std::chrono::milliseconds loadTimeout{2000};

        // How long destruction waits for queued writes before cancelling the ones left.
        std::chrono::milliseconds shutdownTimeout{5000};
    };

    // Starts the worker with the default options and waits (bounded) for the stored credentials.
    explicit SecretServiceCredentialStore(Log& log);

    // Starts the worker and waits, at most options.loadTimeout, for the stored credentials.
    SecretServiceCredentialStore(Log& log, Options options);

    // Waits, at most options.shutdownTimeout, for queued writes; then cancels what is left and
    // stops the worker.
    ~SecretServiceCredentialStore() override;

    SecretServiceCredentialStore(const SecretServiceCredentialStore&) = delete;
    SecretServiceCredentialStore& operator=(const SecretServiceCredentialStore&) = delete;

    // The CredentialStore operations, on the in-memory copy; Set also queues the write.
    std::optional<std::string> Get(std::string_view key) const override;
    void Set(std::string_view key, std::string_view value) override;

    // Waits until the stored credentials were read and every write queued so far was stored or
    // failed (and was logged); false when the deadline came first.
    bool WaitForWrites(std::chrono::steady_clock::time_point deadline);

private:
    // The worker thread, the copy and the queue, shared by the two threads.
    struct Worker;
    std::unique_ptr<Worker> worker_;
};

} // namespace bf
