#include "server/bots/BotPool.h"

#include "common/ProtocolWords.h"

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

void BotPool::SetRenewal(Renewal renewal) {
    renewal_ = std::move(renewal);
    const auto next = renewal_.now() + renewal_.every;
    for (auto& slot : slots_) {
        slot.renewAt = next;
    }
}

bool BotPool::Renew(Slot& slot) {
    if (!renewal_.newSession) {
        return false;
    }
    auto session = renewal_.newSession(slot.account.username);
    if (!session) {
        if (log_) {
            log_("bot " + slot.account.username + ": no fresh session could be made");
        }
        return false;
    }
    slot.account.session = std::move(*session);
    slot.renewAt = renewal_.now() + renewal_.every;
    return true;
}

bool BotPool::Summon() {
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (slots_[i].client) {
            continue;
        }
        // Renewed before it runs out, so a server that runs for weeks keeps its bots signed in.
        if (renewal_.now && renewal_.now() >= slots_[i].renewAt) {
            Renew(slots_[i]);
        }
        Start(i, false);
        return true;
    }
    return false;
}

void BotPool::Start(std::size_t index, bool afterRefusal) {
    auto& slot = slots_[index];
    slot.client = std::make_shared<BotClient>(
        loop_, options_, slot.account, random_(), [this, index, afterRefusal](std::string_view why) {
            if (log_) {
                log_("bot " + slots_[index].account.username + " done: " + std::string(why));
            }
            const bool refused = why == bf::ProtocolWords::SessionExpired;
            // Freed after the call, so the client is not destroyed inside its own handler. A bot
            // whose session was refused signs in again once with a fresh one.
            asio::post(loop_, [this, index, refused, afterRefusal, alive = std::weak_ptr<bool>(alive_)] {
                if (!alive.lock()) {
                    return;
                }
                slots_[index].client.reset();
                if (refused && !afterRefusal && Renew(slots_[index])) {
                    Start(index, true);
                }
            });
        });
    slot.client->Start();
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
