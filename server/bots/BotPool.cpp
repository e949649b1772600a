/*
 * Lends each free account to a new BotClient and takes it back when that client reports that it is
 * done. A slot is busy while it holds a client, and the release is posted to the loop, so it comes
 * a little later than the report.
 */
#include "server/bots/BotPool.h"

namespace bfs {

BotPool::BotPool(asio::io_context& loop, BotClient::Options options, std::vector<BotClient::Account> accounts,
                 std::uint32_t seed, std::function<void(std::string_view)> log)
    : loop_(loop), options_(std::move(options)), random_(seed), log_(std::move(log)) {
    // The slots are filled only here, so an index captured by a callback keeps naming the same
    // account.
    for (auto& account : accounts) {
        slots_.push_back({std::move(account), nullptr});
    }
}

BotPool::~BotPool() {
    // The clients' callbacks run inside this call, while log_ and slots_ still exist.
    StopAll();
}

bool BotPool::Summon() {
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        auto& slot = slots_[i];
        if (slot.client) {
            continue;
        }
        slot.client = std::make_shared<BotClient>(
            loop_, options_, slot.account, random_(), [this, i](std::string_view why) {
                if (log_) {
                    log_("bot " + slots_[i].account.username + " done: " + std::string(why));
                }
                // Freed after the call, so the client is
                // not destroyed inside its own handler.
                asio::post(loop_, [this, i, alive = std::weak_ptr<bool>(alive_)] {
                    if (alive.lock()) {
                        slots_[i].client.reset();
                    }
                });
            });
        // The client is in its slot before it starts, since Start can fail and report at once.
        // True therefore means started, not connected.
        slot.client->Start();
        return true;
    }
    return false;
}

void BotPool::StopAll() {
    for (auto& slot : slots_) {
        if (slot.client) {
            auto client = slot.client;
            client->Stop();
        }
    }
}

std::size_t BotPool::Busy() const {
    std::size_t busy = 0;
    for (const auto& slot : slots_) {
        busy += slot.client ? 1 : 0;
    }
    return busy;
}

} // namespace bfs
