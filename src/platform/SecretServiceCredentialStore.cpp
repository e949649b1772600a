/*
 * Keeps credentials in an in-memory map and mirrors them to the desktop keyring from one
 * background thread. Set changes the map and a write queue under one mutex, then wakes the worker,
 * which takes the queue as a batch and makes the blocking libsecret calls with the mutex released.
 * Get reads only the map. Two counters tell waiting callers when their writes have been dealt
 * with, whether stored or failed. Destruction waits for those writes, cancels calls still running
 * after the time limit, then joins the thread.
 */
#include "platform/SecretServiceCredentialStore.h"

#include "platform/Log.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include <libsecret/secret.h>

namespace bf {

namespace {

constexpr const char* KeyAttribute = "key";

// Accepts null, or an error without a message, so callers can build a log line without checking
// first.
std::string Message(GError* error) {
    return error && error->message ? error->message : "unknown error";
}

} // namespace

struct SecretServiceCredentialStore::Worker {
    Worker(Log& log, Options options);
    ~Worker();

    // The thread's body: connect, read every stored item, then store queued writes until stopped.
    void Run();

    // Opens a connection to the Secret Service, or logs why not and returns null.
    SecretService* Connect();

    // Reads every item of the schema into the copy, for keys not Set in this run.
    void Load(SecretService* service);

    // Stores one value; logs a failure.
    void Store(SecretService* service, const std::string& key, const std::string& value);

    // Used from the worker thread too, so it must outlive the store.
    Log& log;
    // Must stay unchanged once the thread runs: schema.name points into schemaName.
    Options options;
    SecretSchema schema{};
    GCancellable* cancellable = nullptr;

    // Guards the maps, both counters, loaded and stopping. It is not held across a libsecret call,
    // or Get and Set would stall with the keyring.
    mutable std::mutex mutex;
    // Wakes the worker for new writes or for stopping; progress goes the other way, to callers
    // waiting for the load or for writes.
    std::condition_variable wake;
    std::condition_variable progress;
    std::map<std::string, std::string, std::less<>> values;
    std::map<std::string, std::string> queued;
    // Counts calls of Set, not queued entries: two Sets of one key before the worker wakes leave
    // one entry in queued but raise this by 2.
    std::uint64_t writesQueued = 0;
    std::uint64_t writesFinished = 0;
    bool loaded = false;
    bool stopping = false;
    // Touched by the worker thread alone, so it needs no lock.
    bool reachable = true;
    std::thread thread;
};

SecretServiceCredentialStore::Worker::Worker(Log& log, Options options)
    : log(log), options(std::move(options)), cancellable(g_cancellable_new()) {
    schema.name = this->options.schemaName.c_str();
    schema.flags = SECRET_SCHEMA_NONE;
    schema.attributes[0] = {KeyAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING};
    // Started last, because Run uses the schema and the other members at once.
    thread = std::thread([this] { Run(); });
}

SecretServiceCredentialStore::Worker::~Worker() {
    {
        // Changing the flag under the mutex keeps the wake-up from slipping in between the
        // worker's check and its sleep.
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_one();
    thread.join();
    // Released only after the join, since the worker passes it to its libsecret calls.
    g_object_unref(cancellable);
}

void SecretServiceCredentialStore::Worker::Run() {
    SecretService* service = Connect();
    if (service) {
        Load(service);
    }
    std::unique_lock lock(mutex);
    // Set even when connecting or reading failed; otherwise the constructor would sit out its
    // whole time limit.
    loaded = true;
    progress.notify_all();
    for (;;) {
        wake.wait(lock, [&] { return !queued.empty() || stopping; });
        // Stopping alone does not end the loop: writes still queued are handled first, and the
        // next pass finds the queue empty.
        if (queued.empty()) {
            break;
        }
        auto batch = std::move(queued);
        queued.clear();
        // Taken under the same lock as the batch, so it covers exactly the Sets up to now. With 3
        // counted here and a fourth Set during storing, writesFinished becomes 3 and the fourth
        // waits for the next pass.
        const auto covered = writesQueued;
        lock.unlock();
        if (!service) {
            // The service may have started since; a slow answer holds up only this thread.
            service = Connect();
        }
        for (const auto& [key, value] : batch) {
            if (service) {
                Store(service, key, value);
            } else {
                log.Write("Credentials: \"" + key +
                          "\" was not stored (no Secret Service); it is kept for this run only");
            }
        }
        lock.lock();
        // Failed writes count as finished too, so waiters are not held up by an unreachable
        // service.
        writesFinished = covered;
        progress.notify_all();
    }
    lock.unlock();
    if (service) {
        g_object_unref(service);
    }
}

SecretService* SecretServiceCredentialStore::Worker::Connect() {
    GError* error = nullptr;
    SecretService* service = secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr,
                                                      SECRET_SERVICE_OPEN_SESSION, cancellable, &error);
    if (!service) {
        // Said once per outage, not on every retry.
        if (reachable) {
            log.Write("Credentials: no Secret Service reachable (" + Message(error) +
                      "): without a keyring nothing is remembered, so you will sign in again next time");
        }
        reachable = false;
        g_clear_error(&error);
        return nullptr;
    }
    // Starts out true, so this is logged only after an earlier failure, not on the first
    // connection.
    if (!reachable) {
        log.Write("Credentials: the Secret Service is reachable again");
    }
    reachable = true;
    return service;
}

void SecretServiceCredentialStore::Worker::Load(SecretService* service) {
    GError* error = nullptr;
    // An empty attribute table narrows nothing, so the search matches by schema alone.
    GHashTable* noAttributes = g_hash_table_new(g_str_hash, g_str_equal);
    // Without SECRET_SEARCH_UNLOCK: a locked collection is skipped, never prompted for.
    GList* items = secret_service_search_sync(
        service, &schema, noAttributes,
        static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS), cancellable, &error);
    g_hash_table_unref(noAttributes);
    if (error) {
        log.Write("Credentials: could not read the stored credentials (" + Message(error) + ")");
        g_clear_error(&error);
        return;
    }

    // Gathered without the mutex, which is then needed only for the short merge at the end.
    std::map<std::string, std::string> found;
    int locked = 0;
    for (GList* node = items; node; node = node->next) {
        auto* item = static_cast<SecretItem*>(node->data);
        GHashTable* attributes = secret_item_get_attributes(item);
        const auto* key = static_cast<const char*>(g_hash_table_lookup(attributes, KeyAttribute));
        SecretValue* secret = secret_item_get_secret(item);
        if (key && secret) {
            gsize length = 0;
            const gchar* bytes = secret_value_get(secret, &length);
            // Copied here because key and bytes belong to objects released below. The explicit
            // length keeps any zero bytes, and emplace keeps the first item if a key appears
            // twice.
            found.emplace(key, std::string(bytes, length));
        } else if (key) {
            // An item with a key but no loaded secret is counted as locked.
            ++locked;
        }
        if (secret) {
            secret_value_unref(secret);
        }
        g_hash_table_unref(attributes);
    }
    g_list_free_full(items, g_object_unref);

    if (locked > 0) {
        log.Write("Credentials: " + std::to_string(locked) +
                  " stored credentials are locked and were not read");
    }
    std::lock_guard lock(mutex);
    for (auto& [key, value] : found) {
        // Only Set has filled the copy so far, and a value Set while the reading was under way is
        // newer than the stored one: the stored value goes only where the copy has none.
        values.try_emplace(key, std::move(value));
    }
}

void SecretServiceCredentialStore::Worker::Store(SecretService* service, const std::string& key,
                                                 const std::string& value) {
    GError* error = nullptr;
    // The trailing null ends the variable argument list.
    GHashTable* attributes = secret_attributes_build(&schema, KeyAttribute, key.c_str(), nullptr);
    SecretValue* secret = secret_value_new(value.data(), static_cast<gssize>(value.size()), "text/plain");
    const std::string label = "Brinefleet " + key;
    const gboolean stored = secret_service_store_sync(service, &schema, attributes, SECRET_COLLECTION_DEFAULT,
                                                      label.c_str(), secret, cancellable, &error);
    secret_value_unref(secret);
    g_hash_table_unref(attributes);
    if (!stored) {
        log.Write("Credentials: could not store \"" + key + "\" (" + Message(error) +
                  "); it is kept for this run only");
        g_clear_error(&error);
    }
}

SecretServiceCredentialStore::SecretServiceCredentialStore(Log& log)
    : SecretServiceCredentialStore(log, Options{}) {}

SecretServiceCredentialStore::SecretServiceCredentialStore(Log& log, Options options)
    : worker_(std::make_unique<Worker>(log, std::move(options))) {
    std::unique_lock lock(worker_->mutex);
    // Read from the worker's copy, as the parameter has been moved from.
    const auto deadline = std::chrono::steady_clock::now() + worker_->options.loadTimeout;
    if (!worker_->progress.wait_until(lock, deadline, [&] { return worker_->loaded; })) {
        log.Write("Credentials: the stored credentials were not read within " +
                  std::to_string(worker_->options.loadTimeout.count()) +
                  " ms; they fill in when they arrive");
    }
}

SecretServiceCredentialStore::~SecretServiceCredentialStore() {
    if (!WaitForWrites(std::chrono::steady_clock::now() + worker_->options.shutdownTimeout)) {
        worker_->log.Write("Credentials: the Secret Service did not finish in time; cancelling what is left");
        // Makes a blocked call return with an error, so that the join in the worker's destructor,
        // which runs next, can finish.
        g_cancellable_cancel(worker_->cancellable);
    }
}

std::optional<std::string> SecretServiceCredentialStore::Get(std::string_view key) const {
    std::lock_guard lock(worker_->mutex);
    const auto found = worker_->values.find(key);
    if (found == worker_->values.end()) {
        return std::nullopt;
    }
    return found->second;
}

void SecretServiceCredentialStore::Set(std::string_view key, std::string_view value) {
    {
        std::lock_guard lock(worker_->mutex);
        worker_->values.insert_or_assign(std::string(key), std::string(value));
        // Replaces a queued value for the same key, so only the latest is sent.
        worker_->queued.insert_or_assign(std::string(key), std::string(value));
        ++worker_->writesQueued;
    }
    worker_->wake.notify_one();
}

bool SecretServiceCredentialStore::WaitForWrites(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(worker_->mutex);
    // Fixed at entry, so Sets made by other threads during the wait do not prolong it.
    const auto target = worker_->writesQueued;
    return worker_->progress.wait_until(lock, deadline,
                                        [&] { return worker_->loaded && worker_->writesFinished >= target; });
}

} // namespace bf
