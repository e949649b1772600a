#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct __natsConnection;
struct __natsSubscription;
struct __natsOptions;

namespace bfs {

// One connection to a NATS cluster (libnats): publishes from any thread, in the order of the calls,
// and hands each subscription's messages, in order, to a handler on the library's thread for that
// subscription. It reconnects for ever (to the next node at once), notices a silent node by pings
// within about 1.5 s, and buffers what is published while it reconnects. Core NATS delivers at
// most once: a node's death may lose a burst, which the callers' own acknowledgements repair.
class NatsBus {
public:
    using Handler = std::function<void(std::string_view subject, std::string_view data)>;

    struct Options {
        std::vector<std::string> servers; // nats://host:port ...
        std::string name;                 // shown by the NATS server for this connection
        std::function<void(std::string_view)> log;
    };

    // Starts connecting; the first connection may come later (the bus may be down at start).
    // Throws std::runtime_error when the options cannot be used.
    explicit NatsBus(Options options);
    ~NatsBus();

    NatsBus(const NatsBus&) = delete;
    NatsBus& operator=(const NatsBus&) = delete;

    // Publishes (buffered while reconnecting); false when the connection cannot take it.
    bool Publish(const std::string& subject, std::string_view data);
    // Subscribes with no limit on pending messages (the default limit drops silently).
    void Subscribe(const std::string& subject, Handler handler);
    bool Connected() const;

    struct Subscription;
    struct Events;

private:
    Options options_;
    __natsOptions* natsOptions_ = nullptr;
    __natsConnection* connection_ = nullptr;
    std::unique_ptr<Events> events_;
    std::vector<std::unique_ptr<Subscription>> subscriptions_;
};

} // namespace bfs
