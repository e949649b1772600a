#pragma once

#include "server/bots/BotClient.h"
#include "server/game/GameCoordinator.h"

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace bfs {

// The server's computer opponents: one BotClient at a time per bot account, started when the
// coordinator asks for one and its account free again when it is done.
class BotPool : public GameCoordinator::BotSummoner {
public:
    BotPool(asio::io_context& loop, BotClient::Options options, std::vector<BotClient::Account> accounts,
            std::uint32_t seed, std::function<void(std::string_view)> log);
    ~BotPool() override;

    // Starts a bot whose account is free; false when all are playing. On the loop's thread.
    bool Summon() override;
    // Ends every running bot. On the loop's thread.
    void StopAll();

    std::size_t Busy() const;

private:
    struct Slot {
        BotClient::Account account;
        std::shared_ptr<BotClient> client; // null while free
    };

    asio::io_context& loop_;
    BotClient::Options options_;
    std::mt19937 random_;
    std::function<void(std::string_view)> log_;
    std::vector<Slot> slots_;
    // Handlers posted to the loop check it, so that none touches a pool that is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace bfs
