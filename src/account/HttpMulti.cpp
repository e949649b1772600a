/*
 * Runs all transfers on one network thread that owns the libcurl multi handle, while exchanges are
 * created, finished and abandoned on the main thread. Add and Abandon put transfers in queues
 * under the mutex and wake the thread; Run takes the queues over, drives libcurl and puts ended
 * transfers in a third queue. Pump empties that one and calls Finish on each exchange still
 * waiting. The transfer's exchange pointer is used on the main thread alone, which is why it needs
 * no lock.
 */
#include "account/HttpMulti.h"

#include "account/CurlLibrary.h"
#include "account/HttpExchange.h"
#include "account/HttpTransfer.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>

namespace bf {

namespace {

CURLM* Multi(void* handle) {
    return static_cast<CURLM*>(handle);
}

// The longest the network thread sleeps with nothing to do; libcurl shortens it to its own next
// deadline, and Add, Abandon and the shutdown wake it at once.
constexpr int IdleWaitMillis = 1000;

// Lets IfStarted look for the instance without creating it, so a frame update before the first
// request does not open libcurl.
std::atomic<HttpMulti*> started{nullptr};

} // namespace

// The store is repeated on each call with the same address. Its release order pairs with the
// acquire in IfStarted, so a reader that sees the pointer also sees the constructed object.
HttpMulti& HttpMulti::Shared() {
    static HttpMulti instance;
    started.store(&instance, std::memory_order_release);
    return instance;
}

HttpMulti* HttpMulti::IfStarted() {
    return started.load(std::memory_order_acquire);
}

bool HttpMulti::FeaturesHaveAsynchronousResolver(int features) {
    return (features & CURL_VERSION_ASYNCHDNS) != 0;
}

HttpMulti::HttpMulti() {
    Curl().global_init(CURL_GLOBAL_DEFAULT);
    const auto* version = Curl().version_info(CURLVERSION_NOW);
    asynchronousResolver_ = version != nullptr && FeaturesHaveAsynchronousResolver(version->features);
    multi_ = Curl().multi_init();
    // Keep idle connections for a burst of requests (the default keeps only a few per running
    // transfer, so a burst of 20 would open new connections, with new handshakes, every time).
    Curl().multi_setopt(Multi(multi_), CURLMOPT_MAXCONNECTS, 32L);
    share_ = Curl().share_init();
    // Only the network thread uses the share, so it needs no lock callbacks.
    Curl().share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    Curl().share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    // Started last, because Run uses the multi handle and the share straight away.
    thread_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "http");
        Run();
    });
}

// The order matters: the thread is told to stop, woken from its poll and joined before the handles
// it uses are freed. The share goes last, since libcurl refuses to free one that is still in use.
HttpMulti::~HttpMulti() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    Curl().multi_wakeup(Multi(multi_));
    thread_.join();
    Curl().multi_cleanup(Multi(multi_));
    Curl().share_cleanup(share_);
}

std::string HttpMulti::Describe() const {
    const auto* version = Curl().version_info(CURLVERSION_NOW);
    if (version == nullptr) {
        return "libcurl (unknown version)";
    }
    std::string text = std::string("libcurl ") + version->version;
    if (version->ssl_version != nullptr) {
        text += std::string(" with ") + version->ssl_version;
    }
    return text;
}

// running_ counts transfers that were added and are neither delivered nor abandoned. The wakeup is
// one libcurl call that may be made while another thread is inside multi_poll.
void HttpMulti::Add(std::shared_ptr<HttpTransfer> transfer) {
    ++running_;
    {
        std::lock_guard lock(mutex_);
        starting_.push_back(std::move(transfer));
    }
    Curl().multi_wakeup(Multi(multi_));
}

// Clearing the pointer takes effect at once for Pump, even if the transfer has already ended; the
// network thread stops the transfer itself later. A null pointer means it was delivered or
// abandoned before, so running_ is lowered once per transfer.
void HttpMulti::Abandon(const std::shared_ptr<HttpTransfer>& transfer) {
    if (transfer->exchange == nullptr) {
        return;
    }
    transfer->exchange = nullptr;
    --running_;
    {
        std::lock_guard lock(mutex_);
        dropping_.push_back(transfer);
    }
    Curl().multi_wakeup(Multi(multi_));
}

void HttpMulti::Pump() {
    {
        std::lock_guard lock(mutex_);
        if (ended_.empty()) {
            return;
        }
        // Swapping keeps the lock short: the network thread can queue further results while Finish
        // runs, and those wait for the next Pump.
        delivering_.swap(ended_);
    }
    for (const auto& transfer : delivering_) {
        if (auto* exchange = transfer->exchange) {
            // Cleared before Finish, so a later Abandon of this transfer does nothing.
            transfer->exchange = nullptr;
            --running_;
            exchange->Finish(transfer->Result());
        }
    }
    delivering_.clear();
}

void HttpMulti::Run() {
    std::vector<std::shared_ptr<HttpTransfer>> starting;
    std::vector<std::shared_ptr<HttpTransfer>> dropping;
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) {
                break;
            }
            // Both local lists were emptied by StartAndDrop in the previous turn, so the swap
            // leaves empty queues behind.
            starting.swap(starting_);
            dropping.swap(dropping_);
        }
        StartAndDrop(starting, dropping);
        int running = 0;
        Curl().multi_perform(Multi(multi_), &running);
        CollectEnded();
        // A wakeup sent before this call is not lost: it makes the next poll return at once, so
        // work queued during the turn is picked up without the idle wait.
        Curl().multi_poll(Multi(multi_), nullptr, 0, IdleWaitMillis, nullptr);
    }
    // At shutdown the remaining easy handles leave the multi handle here, on the thread that used
    // them, before the destructor frees it. These transfers are dropped, not handed back.
    for (auto& [easy, transfer] : active_) {
        Curl().multi_remove_handle(Multi(multi_), easy);
        transfer->Drop();
    }
    active_.clear();
}

void HttpMulti::StartAndDrop(std::vector<std::shared_ptr<HttpTransfer>>& starting,
                             std::vector<std::shared_ptr<HttpTransfer>>& dropping) {
    // Started first, so that a transfer given up in the same turn is also taken out again.
    for (auto& transfer : starting) {
        void* easy = transfer->Begin(share_);
        // A transfer that cannot start is still handed back, so its exchange ends at a later Pump
        // instead of waiting for ever.
        if (easy == nullptr) {
            HandBack(std::move(transfer));
        } else if (Curl().multi_add_handle(Multi(multi_), easy) != CURLM_OK) {
            transfer->Fail("libcurl could not start a transfer");
            HandBack(std::move(transfer));
        } else {
            active_.emplace(easy, std::move(transfer));
        }
    }
    starting.clear();
    for (const auto& transfer : dropping) {
        // active_ is keyed by easy handle, so the transfer has to be searched for. Finding none is
        // normal: it may have ended before the request to drop it was read.
        const auto found = std::find_if(active_.begin(), active_.end(),
                                        [&](const auto& entry) { return entry.second == transfer; });
        if (found != active_.end()) {
            Curl().multi_remove_handle(Multi(multi_), found->first);
            transfer->Drop();
            active_.erase(found);
        }
    }
    dropping.clear();
}

void HttpMulti::CollectEnded() {
    int queued = 0;
    while (CURLMsg* message = Curl().multi_info_read(Multi(multi_), &queued)) {
        if (message->msg != CURLMSG_DONE) {
            continue;
        }
        CURL* easy = message->easy_handle;
        const int result = message->data.result;
        // Removing the handle ends the message's life: everything is read from it first.
        const auto found = active_.find(easy);
        Curl().multi_remove_handle(Multi(multi_), easy);
        if (found == active_.end()) {
            continue;
        }
        // Moved out before the erase, which destroys the map entry and would otherwise release its
        // share of the transfer.
        auto transfer = std::move(found->second);
        active_.erase(found);
        // End comes before HandBack, because the main thread may read the result as soon as the
        // transfer is in the queue.
        transfer->End(result);
        HandBack(std::move(transfer));
    }
}

// Called on the network thread; the mutex also makes what it wrote to the transfer visible to
// Pump.
void HttpMulti::HandBack(std::shared_ptr<HttpTransfer> transfer) {
    std::lock_guard lock(mutex_);
    ended_.push_back(std::move(transfer));
}

} // namespace bf
