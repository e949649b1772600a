#pragma once

#include "server/bots/BotClient.h"
#include "server/game/GameCoordinator.h"
#include "server/store/StoreRecords.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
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

    // How a bot's session is kept alive: a fresh one for a bot account (nothing when none can be
    // made), asked for when the wall clock reaches a bot's renewal time and when the server
    // refuses its session; each fresh session is renewed again `every` later.
    struct Renewal {
        std::function<std::optional<std::string>(const std::string& username)> newSession;
        std::function<StoreTime()> now;
        std::chrono::seconds every{0};
    };
    // Renews sessions from now on; the accounts' first sessions are renewed `renewal.every` from now.
    void SetRenewal(Renewal renewal);

    // Starts a bot whose account is free; false when all are playing. On the loop's thread.
    bool Summon() override;
    // Ends every running bot. On the loop's thread.
    void StopAll();

    std::size_t Busy() const;

private:
    struct Slot {
        BotClient::Account account;
        std::shared_ptr<BotClient> client; // null while free
        StoreTime renewAt = StoreTime::max();
    };

    void Start(std::size_t index, bool afterRefusal);
    // Gives the slot a fresh session; false when none could be made.
    bool Renew(Slot& slot);

    asio::io_context& loop_;
    BotClient::Options options_;
    std::mt19937 random_;
    std::function<void(std::string_view)> log_;
    std::vector<Slot> slots_;
    Renewal renewal_;
    // Handlers posted to the loop check it, so that none touches a pool that is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace bfs
