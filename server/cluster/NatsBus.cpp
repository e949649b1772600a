#include "server/cluster/NatsBus.h"

#include <nats/nats.h>

#include <mutex>
#include <stdexcept>

namespace bfs {

struct NatsBus::Subscription {
    Handler handler;
    natsSubscription* subscription = nullptr;
};

// What the connection's callbacks reach. libnats may call them on its own threads even after the
// connection is destroyed, so this outlives the bus (kept to the end of the process, a few bytes
// once per bus) and says nothing once the bus has gone.
struct NatsBus::Events {
    std::atomic<bool> connected{false};
    std::mutex mutex;
    bool gone = false;
    std::function<void(std::string_view)> log;

    void Changed(bool now, const char* what) {
        std::lock_guard lock(mutex);
        if (!gone) {
            connected = now;
            log(what);
        }
    }
};

namespace {

void Check(natsStatus status, const char* what) {
    if (status != NATS_OK) {
        throw std::runtime_error(std::string("NATS ") + what + ": " + natsStatus_GetText(status));
    }
}

void Delivered(natsConnection*, natsSubscription*, natsMsg* message, void* closure) {
    auto& subscription = *static_cast<NatsBus::Subscription*>(closure);
    subscription.handler(
        natsMsg_GetSubject(message),
        std::string_view(natsMsg_GetData(message), static_cast<std::size_t>(natsMsg_GetDataLength(message))));
    natsMsg_Destroy(message);
}

void OnConnected(natsConnection*, void* closure) {
    static_cast<NatsBus::Events*>(closure)->Changed(true, "connected to the NATS bus");
}

void OnDisconnected(natsConnection*, void* closure) {
    static_cast<NatsBus::Events*>(closure)->Changed(false, "disconnected from the NATS bus; reconnecting");
}

} // namespace

NatsBus::NatsBus(Options options) : options_(std::move(options)), events_(std::make_unique<Events>()) {
    events_->log = options_.log;
    if (options_.servers.empty()) {
        throw std::runtime_error("NATS: no server given");
    }
    Check(natsOptions_Create(&natsOptions_), "options");
    std::vector<const char*> servers;
    for (const auto& server : options_.servers) {
        servers.push_back(server.c_str());
    }
    Check(natsOptions_SetServers(natsOptions_, servers.data(), static_cast<int>(servers.size())), "servers");
    Check(natsOptions_SetName(natsOptions_, options_.name.c_str()), "name");
    // A node that stops answering is noticed by two missed pings half a second apart (the
    // library's default interval is two minutes).
    Check(natsOptions_SetPingInterval(natsOptions_, 500), "ping interval");
    Check(natsOptions_SetMaxPingsOut(natsOptions_, 2), "pings");
    Check(natsOptions_SetMaxReconnect(natsOptions_, -1), "reconnects");
    Check(natsOptions_SetReconnectWait(natsOptions_, 100), "reconnect wait");
    Check(natsOptions_SetReconnectBufSize(natsOptions_, 64 * 1024 * 1024), "reconnect buffer");
    // Each relayed line goes out at once instead of waiting about a millisecond to be batched.
    Check(natsOptions_SetSendAsap(natsOptions_, true), "send at once");
    Check(natsOptions_SetDisconnectedCB(natsOptions_, OnDisconnected, events_.get()), "callback");
    Check(natsOptions_SetReconnectedCB(natsOptions_, OnConnected, events_.get()), "callback");
    // The bus may be down when the instance starts: it keeps trying and runs alone meanwhile.
    Check(natsOptions_SetRetryOnFailedConnect(natsOptions_, true, OnConnected, events_.get()), "retry");
    const auto status = natsConnection_Connect(&connection_, natsOptions_);
    if (status == NATS_OK) {
        OnConnected(connection_, events_.get());
    } else if (status != NATS_NOT_YET_CONNECTED) {
        Check(status, "connect");
    }
}

NatsBus::~NatsBus() {
    // Each subscription's handler has returned for the last time once its drain completes (or the
    // wait gives up, with the bus unreachable and nothing left to deliver).
    for (auto& subscription : subscriptions_) {
        if (natsSubscription_Drain(subscription->subscription) == NATS_OK) {
            natsSubscription_WaitForDrainCompletion(subscription->subscription, 2000);
        }
    }
    {
        std::lock_guard lock(events_->mutex);
        events_->gone = true;
    }
    natsConnection_Close(connection_);
    for (auto& subscription : subscriptions_) {
        natsSubscription_Destroy(subscription->subscription);
    }
    natsConnection_Destroy(connection_);
    natsOptions_Destroy(natsOptions_);
    // Kept reachable to the end of the process (see Events).
    static std::mutex keptMutex;
    static std::vector<std::unique_ptr<Events>> kept;
    std::lock_guard lock(keptMutex);
    kept.push_back(std::move(events_));
}

bool NatsBus::Connected() const {
    return events_ && events_->connected;
}

bool NatsBus::Publish(const std::string& subject, std::string_view data) {
    return natsConnection_Publish(connection_, subject.c_str(), data.data(), static_cast<int>(data.size())) ==
           NATS_OK;
}

void NatsBus::Subscribe(const std::string& subject, Handler handler) {
    auto subscription = std::make_unique<Subscription>();
    subscription->handler = std::move(handler);
    Check(natsConnection_Subscribe(&subscription->subscription, connection_, subject.c_str(), Delivered,
                                   subscription.get()),
          "subscribe");
    Check(natsSubscription_SetPendingLimits(subscription->subscription, -1, -1), "pending limits");
    subscriptions_.push_back(std::move(subscription));
}

} // namespace bfs
