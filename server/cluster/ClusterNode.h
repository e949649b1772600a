#pragma once

#include "server/cluster/DeciderLease.h"
#include "server/cluster/NatsBus.h"
#include "server/cluster/PairingDecider.h"
#include "server/cluster/SeatLink.h"
#include "server/game/GameCoordinator.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace bfs {

// This instance's part in a cluster of game-server instances over a NATS bus: it offers the
// searchers its coordinator could not pair within the offer delay, keeps the cluster's table of
// offers, decides the pairing while it holds the decider lease, hosts matches with remote seats
// and relays the lines of its own players whose matches other instances host. Everything but the
// bus's and the lease's threads runs on the coordinator's thread: messages from the bus are posted
// there. Subjects (every instance id is 12 hex digits):
//   bf.hb                                  heartbeats: the sender's id, every 500 ms
//   bf.offer                               "O inst ticket offer points waitedMs", "W inst ticket",
//                                          "S inst connection account" (who holds a seat for it?)
//   bf.i.<inst>.c                          control lines for one instance (ASSIGN, CLAIM, CLAIMED, ...)
//   bf.i.<host>.u.<match>.<seat>           a relayed seat's lines to the match's host
//   bf.i.<relay>.d.<host>.<match>.<seat>   the host's lines for that seat
class ClusterNode : public GameCoordinator::Cluster {
public:
    using ConnectionId = GameCoordinator::ConnectionId;

    struct Options {
        std::vector<std::string> natsServers;
        // The shared PostgreSQL store's connection string, for the decider lease.
        std::string leaseStore;
        MatchQueue::Options queue;
        GameTime heartbeatInterval{500};
        // An instance not heard for this long is gone: its remote seats leave their matches and
        // the matches it hosted are over for the players relayed here.
        GameTime instanceSilence{3000};
        // The host's answer to a claim, and a relayed seat's first line from its host.
        GameTime claimLimit{2000};
        GameTime linkLinger{10000}; // an ended link is kept this long for its last acknowledgements
        // How long a sign-in waits to hear whether another instance holds its seat.
        GameTime seekLimit{400};
    };

    // Runs `post`ed calls on the coordinator's thread; `clock` is the coordinator's.
    ClusterNode(Options options, GameCoordinator& coordinator, const GameClock& clock,
                std::function<void(std::function<void()>)> post, std::function<void(std::string_view)> log);
    ~ClusterNode() override;

    const std::string& Instance() const { return me_; }

    // GameCoordinator::Cluster
    void Offer(ConnectionId searcher, const PlayerAccount& account, GameTime since) override;
    void Withdraw(ConnectionId searcher) override;
    void Forward(ConnectionId player, std::string_view line) override;
    void Gone(ConnectionId player) override;
    void SendRemote(ConnectionId seat, std::string_view line) override;
    void CloseRemote(ConnectionId seat) override;
    void EndRemote(ConnectionId seat, int points) override;
    void Seek(ConnectionId player, const PlayerAccount& account) override;
    void Advance(GameTime now) override;

private:
    struct Offered {
        int points;
        GameTime since;
        std::uint64_t offer;
    };
    struct Claim {
        ConnectionId mine;
        std::string other;
        GameTime deadline;
    };
    // A seat whose player's connection is on another instance, in a match hosted here.
    struct RemoteSeat {
        std::string relay;
        std::string match;
        int seat;
        std::string subject; // down
        SeatLink link;
        std::optional<GameTime> endedAt;
    };
    // A player here whose match another instance hosts.
    struct RelayedSeat {
        std::string host;
        std::string match;
        int seat;
        std::string subject; // up
        SeatLink link;
        GameTime claimedAt;
        bool started = false;
        std::optional<GameTime> endedAt;
    };

    void Received(std::string_view subject, std::string_view data);
    void OnOffer(std::string_view data, GameTime now);
    void OnControl(std::string_view data, GameTime now);
    void OnUp(std::string_view match, std::string_view seat, std::string_view data, GameTime now);
    void OnDown(std::string_view key, std::string_view data, GameTime now);
    void Assign(const std::vector<std::string_view>& fields, GameTime now);
    void OnClaim(const std::vector<std::string_view>& fields, GameTime now);
    void OnClaimed(const std::vector<std::string_view>& fields, GameTime now);
    void OnResume(const std::vector<std::string_view>& fields, GameTime now);
    void OnResumed(const std::vector<std::string_view>& fields, GameTime now);
    void PublishOffer(ConnectionId searcher, const Offered& offered, GameTime now);
    void Control(const std::string& instance, const std::string& line);
    void SendLinks(GameTime now);
    void BuryTheGone(GameTime now);
    bool Silent(const std::string& instance, GameTime now);
    void Log(const std::string& text) { log_("cluster: " + text); }

    Options options_;
    GameCoordinator& coordinator_;
    const GameClock& clock_;
    std::function<void(std::function<void()>)> post_;
    std::function<void(std::string_view)> log_;
    std::string me_;
    PairingDecider decider_;
    std::unordered_map<ConnectionId, Offered> offered_;
    std::uint64_t nextOffer_ = 1;
    std::uint64_t nextMatch_ = 1;
    std::unordered_map<std::string, Claim> claims_;
    std::unordered_map<ConnectionId, RemoteSeat> remote_;
    std::unordered_map<std::string, ConnectionId> remoteByKey_; // "match.seat"
    std::unordered_map<ConnectionId, RelayedSeat> relayed_;
    std::unordered_map<std::string, ConnectionId> relayedByKey_; // "host.match.seat"
    std::unordered_map<std::string, GameTime> lastHeard_;
    // Players signed in here whose seat another instance may hold: until when the answer is
    // awaited; and those taken back by a host, until it names the match.
    struct Resuming {
        std::string host;
        int points;
        GameTime deadline;
    };
    std::unordered_map<ConnectionId, GameTime> seeks_;
    std::unordered_map<ConnectionId, Resuming> resuming_;
    GameTime nextBeat_{};
    std::unique_ptr<DeciderLease> lease_;
    // Last: destroyed first, so that no bus thread calls into what is already gone.
    std::unique_ptr<NatsBus> bus_;
};

} // namespace bfs
