#pragma once

#include "common/ChallengeCodec.h"
#include "server/game/ChallengeBook.h"
#include "server/game/EloRating.h"
#include "server/game/GameClock.h"
#include "server/game/MatchJudge.h"
#include "server/game/MatchQueue.h"
#include "server/game/PlayerStore.h"
#include "server/game/RateLimiter.h"
#include "server/game/RematchTable.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace bfs {

// The game server's rules over connections, without the network: it is told when a connection
// opens, what line it sent and when it closed, and answers through a transport. It authenticates,
// queues and pairs players, runs their matches through a MatchJudge, moves points and records the
// match, relays chat and rings, sends PING, and closes connections that misbehave. One thread calls
// it; time comes with every call. A server on several loop threads runs one coordinator per thread,
// each over its own connections and matches, and gives each the same Neighbours: the one queue they
// share and which of them keeps each account, so that pairing and sign-ins follow the same rules
// across threads.
class GameCoordinator {
    struct Player;

public:
    using ConnectionId = std::uint64_t;

    // A player on its way to another coordinator, with all the rules know of it (account, state,
    // rate limits); its connection travels beside it.
    class Traveller {
    public:
        Traveller(Traveller&&) noexcept;
        Traveller& operator=(Traveller&&) noexcept;
        ~Traveller();
        ConnectionId Connection() const;
        // The account, 0 before sign-in.
        std::int64_t Account() const;

    private:
        friend class GameCoordinator;
        explicit Traveller(std::unique_ptr<Player> player);
        std::unique_ptr<Player> player_;
    };

    // What the coordinators of one server share; every call may come from any of their threads.
    class Neighbours {
    public:
        virtual ~Neighbours() = default;
        // The one queue: this coordinator's player, waiting since `since`.
        virtual void Queue(ConnectionId connection, int points, bool isBot, GameTime since,
                           const MatchQueue::Ties& ties) = 0;
        // False when the player is not in the queue (no longer, or taken out for a pair on its way).
        virtual bool Unqueue(ConnectionId connection) = 0;
        virtual std::size_t Queued() = 0;
        // Takes out every pair the queue's rules allow now: answers those of two of this
        // coordinator's players, to start here; every other pair the neighbours arrange themselves
        // (the second player is taken to the first one's coordinator, see PairArrived).
        virtual std::vector<MatchQueue::Pair> TakePairs(GameTime now) = 0;
        // Bots: how many more to summon for people who waited too long, and one summoned.
        virtual int BotsWanted(GameTime now) = 0;
        virtual void BotSummoned(GameTime now) = 0;
        // Whether this coordinator keeps the account: true when it does already or when no other
        // one keeps a connection or held seat of it (then it does from now on).
        virtual bool Keep(std::int64_t account) = 0;
        // This coordinator keeps nothing of the account any more.
        virtual void LetGo(std::int64_t account) = 0;
        // Takes a connection that signed in as an account another coordinator keeps to that one,
        // which handles its AUTH line again there (replacing an older connection, giving a held
        // seat back).
        virtual void SendToKeeper(Traveller traveller, std::int64_t account, std::string authLine) = 0;
        // Whether another coordinator keeps the account (a challenge's friend signed in there: the
        // challenger is taken there with SendToKeeper, its CHALLENGE line handled again).
        virtual bool KeptElsewhere(std::int64_t account) = 0;
    };

    // Where the coordinator's lines go.
    class Transport {
    public:
        virtual ~Transport() = default;
        // Queues one line (without terminator) for the connection.
        virtual void Send(ConnectionId connection, std::string_view line) = 0;
        // Closes the connection once what was queued for it has been written.
        virtual void Close(ConnectionId connection) = 0;
        // Runs `work` later on the coordinator's own thread; callable from any thread (a store
        // worker hands a match's completion back to the loop of the match this way). This default
        // runs it at once, for a coordinator that only one thread ever calls.
        virtual void Post(std::function<void()> work) { work(); }
    };

    // Starts computer opponents when people have waited too long.
    class BotSummoner {
    public:
        virtual ~BotSummoner() = default;
        // Starts one bot that will connect and look for a match; false when none is free.
        virtual bool Summon() = 0;
    };

    // The other instances of a cluster (server/cluster), on the coordinator's thread. Connection ids
    // from RemoteSeatBase up are remote seats: players whose connection another instance holds and
    // relays, for matches this instance hosts.
    static constexpr ConnectionId RemoteSeatBase = ConnectionId{1} << 62;
    class Cluster {
    public:
        virtual ~Cluster() = default;
        // Pairing: a person queued here waited past Options::offerDelay without a partner here
        // (queued since `since`), or has left the queue (paired, stopped, gone, reserved).
        virtual void Offer(ConnectionId searcher, const PlayerAccount& account, GameTime since) = 0;
        virtual void Withdraw(ConnectionId searcher) = 0;
        // A local player whose match another instance hosts sent a line, or its connection is gone.
        virtual void Forward(ConnectionId player, std::string_view line) = 0;
        virtual void Gone(ConnectionId player) = 0;
        // A remote seat of a match hosted here: a line for it; its connection over there is to be
        // closed; its match is over (after GAME_RESULT), the player back in the lobby with `points`.
        virtual void SendRemote(ConnectionId seat, std::string_view line) = 0;
        virtual void CloseRemote(ConnectionId seat) = 0;
        virtual void EndRemote(ConnectionId seat, int points) = 0;
        // A player signed in here with no seat held here: another instance may hold one for its
        // account (a match it hosts whose remote seat lost its connection). Answered by
        // TakeSeeker (a seat was found) or SeekAnswered (none).
        virtual void Seek(ConnectionId player, const PlayerAccount& account) = 0;
        // Called at the end of every Advance.
        virtual void Advance(GameTime now) = 0;
    };

    struct Options {
        MatchSettings match;
        MatchQueue::Options queue;
        EloRating::Options points;
        // Clients older than this get "UPGRADE_NEEDED" with the store address.
        std::string minimumVersion = "0";
        std::string storeUrl = "https://127.0.0.1/download";
        GameTime authTimeout{5000};
        GameTime pingInterval{15000};
        // Chat: the longest text, decoded, in bytes; a burst and one more line per interval.
        std::size_t chatMaxBytes = 300;
        int chatBurst = 5;
        GameTime chatInterval{2000};
        int ringBurst = 2;
        GameTime ringInterval{5000};
        // Lines of any kind: beyond a burst and one per interval the connection is closed.
        int lineBurst = 60;
        GameTime lineInterval{50};
        // Challenges between friends: how long one stays open, and a burst and one more per interval.
        GameTime challengeLifetime{20000};
        int challengeBurst = 3;
        GameTime challengeInterval{10000};
        // Two people who search again within this time of their result meet each other first.
        GameTime rematchWindow{15000};
        // A summoned bot that has not joined the queue by then no longer counts as coming.
        GameTime botArrivalLimit{10000};
        // How long the seat of a player whose connection closed during a match (without GIVE_UP)
        // is held for a new sign-in of the same account; zero: the player loses at once. The
        // program sets it from --reconnect-seconds (30 by default).
        GameTime reconnectWindow{0};
        // With a cluster: how long a searcher waits for a partner here before it is offered to the
        // other instances too.
        GameTime offerDelay{200};
        std::uint32_t seed = 0;
        // Told when an account's connection signs in (true) and when it closes (false).
        std::function<void(std::int64_t account, bool online)> presence;
        // Runs a store's answer (a session looked up, a match result written) on the thread that
        // runs this coordinator, with the game time then: the owner posts it to that loop. Empty:
        // the answer runs where it arrives, with the time of the call that asked, which suits only
        // a store that answers before its call returns (the tests' in-memory one).
        std::function<void(std::function<void(GameTime now)>)> post;
    };

    GameCoordinator(Options options, PlayerStore& store, Transport& transport,
                    std::function<void(std::string_view)> log);
    ~GameCoordinator();

    // The computer opponents, if any.
    void SetBotSummoner(BotSummoner* summoner) { bots_ = summoner; }
    // The other instances, if any.
    void SetCluster(Cluster* cluster) { cluster_ = cluster; }

    // For the cluster. Takes a searcher out of the queue for a match another decided, if it is still
    // queued and connected: its account, or nothing.
    std::optional<PlayerAccount> Reserve(ConnectionId searcher);
    // Puts a reserved (or relayed, before its match started) searcher back in the queue, its wait
    // counted from its first search.
    void Unreserve(ConnectionId searcher, GameTime now);
    // A remote seat for a player of another instance, reserved for a match here: its id.
    ConnectionId AdoptRemote(const PlayerAccount& account, GameTime now);
    // Starts a match between two reserved players (local or remote); false when one is no longer
    // reserved (gone, or stopped searching) or the server is draining.
    bool StartReserved(ConnectionId first, ConnectionId second, GameTime now);
    // A reserved local player plays a match hosted elsewhere: its lines go to Cluster::Forward until
    // EndRelay, which puts it in the lobby with the match's points.
    void BeginRelay(ConnectionId player);
    void EndRelay(ConnectionId player, int points);
    // Another instance holds a seat for this player, who signed in here and has not searched
    // since: its account, the player from now on relayed (as after BeginRelay); or nothing.
    std::optional<PlayerAccount> TakeSeeker(ConnectionId player);
    // No other instance holds a seat for it: a RESUME_MATCH it sent meanwhile is answered now.
    void SeekAnswered(ConnectionId player);
    // Whether a seat is held here for the account (its connection gone), and giving it to a remote
    // seat (from AdoptRemote) of that account, which signed in on another instance: it gets the
    // resume lines.
    bool HoldsSeat(std::int64_t account) const { return held_.count(account) != 0; }
    // The remote seat of the account, if it plays a match here through another instance.
    std::optional<ConnectionId> RemoteSeatOf(std::int64_t account) const;
    void ResumeRemote(ConnectionId seat, GameTime now);
    // A line from the host for a relayed player; closing a local connection.
    void Deliver(ConnectionId player, std::string_view line);
    void Disconnect(ConnectionId connection, std::string_view why);
    // Relayed players whose matches run elsewhere.
    std::size_t SeatsRelayed() const { return relayed_; }
    // The other coordinators of the same server; set before the first connection opens.
    void SetNeighbours(Neighbours* neighbours) { neighbours_ = neighbours; }
    // The last opponents, shared by the coordinators of one server (a player's next connection may
    // land on another loop); by default this coordinator's own.
    void SetRematchTable(RematchTable& table) { rematches_ = &table; }

    // A new connection (its TLS handshake done).
    void Opened(ConnectionId connection, GameTime now);
    // One received line, without terminator.
    void Received(ConnectionId connection, std::string_view line, GameTime now);
    // The connection is gone (closed by either side).
    void Closed(ConnectionId connection, GameTime now);
    // Applies the time limits, pairs players and sends PING; called often by the owner's timer.
    void Advance(GameTime now);

    // Between coordinators (loop threads). A player that is still queued leaves with its connection,
    // for a match on another coordinator; nothing when it is not queued (it cancelled or closed).
    std::optional<Traveller> TakeQueued(ConnectionId connection);
    // A player not signed in yet leaves with its connection; nothing when it is gone or closing.
    std::optional<Traveller> TakeUnsigned(ConnectionId connection);
    // A player taken from another coordinator arrives with its connection (already open here).
    void Adopt(Traveller traveller, GameTime now);
    // The second of a pair the shared queue made arrives for a match with `first`, a player of this
    // coordinator: the match starts when both are still queued; otherwise whichever still is waits
    // in the queue again, from when it first queued.
    void PairArrived(Traveller second, ConnectionId first, GameTime now);
    // Two players of this coordinator that the shared queue paired (on another thread): the match
    // starts when both are still queued; otherwise whichever still is waits in the queue again.
    void PairQueued(ConnectionId first, ConnectionId second, GameTime now);
    // The other player of a pair could not come: this one, if still queued, waits in the queue again.
    void Requeue(ConnectionId connection);

    // From now on no new match starts: players waiting in the queue and any later FIND_MATCH are
    // closed, running matches go on (a clean stop lets them finish).
    void Drain();

    // Counts for tests and the benchmark.
    std::size_t Connections() const { return players_.size(); }
    std::size_t MatchesRunning() const { return matches_.size(); }
    std::size_t Queued() const { return neighbours_ ? neighbours_->Queued() : queue_.Size(); }
    std::size_t SeatsHeld() const { return held_.size(); }
    std::size_t ChallengesOpen() const { return challenges_.Size(); }

private:
    struct Match;
    class SeatOutput;
    // Sends to a local connection through the network, to a remote seat through the cluster.
    class Router : public Transport {
    public:
        Router(Transport& network, Cluster*& cluster) : network_(network), cluster_(cluster) {}
        void Send(ConnectionId connection, std::string_view line) override;
        void Close(ConnectionId connection) override;

    private:
        Transport& network_;
        Cluster*& cluster_;
    };

    void Dispatch(Player& player, std::string_view line, GameTime now);
    void Authenticate(Player& player, std::string_view line, const std::vector<std::string_view>& fields,
                      GameTime now);
    // The rest of a sign-in once the store has answered; `authLine` goes with the player when another
    // coordinator keeps the account.
    void FinishAuthentication(ConnectionId connection, const std::string& authLine,
                              const std::string& identity, const std::string& version,
                              const std::string& platform, std::optional<PlayerAccount> account,
                              GameTime now);
    void HandleLobby(Player& player, std::string_view command, const std::vector<std::string_view>& fields,
                     GameTime now);
    // "CHALLENGE <name>" and the friend's answer; the rules are in server/README.md.
    void HandleChallenge(Player& player, const std::vector<std::string_view>& fields, GameTime now);
    void AnswerChallenge(Player& player, bool accept, const std::vector<std::string_view>& fields,
                         GameTime now);
    // Ends the open challenge the account stands in, telling the other side; the challenger hears
    // `reason`.
    void CloseChallengeOf(std::int64_t account, bf::ChallengeCodec::Reason reason);
    void ExpireChallenges(GameTime now);
    // The signed-in connection of an account, unless it is closing.
    Player* SignedIn(std::int64_t account);
    // The ties a person brings to the queue: friends and the last opponent.
    MatchQueue::Ties TiesOf(const Player& player, GameTime now);
    void HandleMatch(Player& player, std::string_view command, std::string_view argsString,
                     const std::vector<std::string_view>& fields, GameTime now);
    void Relay(Player& player, std::string_view command, std::string_view argsString, GameTime now);
    void StartMatch(ConnectionId first, ConnectionId second, GameTime now);
    // Hands a finished match to the store; its players hear the result once the write is answered.
    void Settle(std::uint64_t matchId, Match& match);
    // Sends GAME_RESULT with the points as stored (or unmoved when nothing was written) and lets the
    // match go.
    void Announce(std::uint64_t matchId, const std::optional<StoredPoints>& stored);
    // A store completion that runs `handle` on this coordinator's thread (see Options::post), and
    // only while the coordinator exists.
    template <typename Value>
    std::function<void(Value)> OnLoop(GameTime asked, std::function<void(GameTime, Value)> handle);
    // Settles a match that is over; for one still running, files its next time limit.
    void SettleIfOver(std::uint64_t matchId);
    void FileDeadline(std::uint64_t matchId, Match& match);
    // Starts the matches the queue allows now, and calls bots for those who waited too long.
    void Pair(GameTime now);
    void SummonBots(GameTime now);
    void Drop(ConnectionId connection, std::string_view why);
    // Offers the searchers who waited past the offer delay to the cluster; a searcher leaving the
    // queue is withdrawn.
    void OfferWaiting(GameTime now);
    void LeaveQueue(Player& player);
    // Keeps the seat of a player whose connection is gone for the reconnect window.
    void HoldSeat(const Player& player, GameTime now);
    // Gives a held seat to the new connection of its account and sends it the match's state.
    void ResumeSeat(Player& player, GameTime now);
    // Ends the matches of seats held past their window, as a disconnect ends them.
    void ReleaseExpiredSeats(GameTime now);
    void SendToSeat(const Match& match, int seat, std::string_view line);
    // The queue: the shared one when there are neighbours, else this coordinator's own.
    void Enqueue(const Player& player);
    bool Dequeue(ConnectionId connection);
    // Forgets the account's keeper entry once nothing of it is left here.
    void LetGoIfUnheld(std::int64_t account);
    // Sends PING to the connections due, at most the tick's share of all of them.
    void SendPings(GameTime now);
    std::unique_ptr<Player> TakePlayer(ConnectionId connection);
    void Log(std::string text);
    Player* Find(ConnectionId connection);

    Options options_;
    PlayerStore& store_;
    Cluster* cluster_ = nullptr;
    Router transport_;
    std::function<void(std::string_view)> log_;
    BotSummoner* bots_ = nullptr;
    Neighbours* neighbours_ = nullptr;
    bool draining_ = false;
    EloRating rating_;
    MatchQueue queue_;
    ChallengeBook challenges_;
    RematchTable ownRematches_;
    RematchTable* rematches_ = &ownRematches_;
    std::uint32_t nextSeed_;
    std::uint64_t nextMatchId_ = 1;
    // Each connection's next PING, in time order (an entry whose time is no longer its player's is
    // skipped), and the time of the last tick, for the tick's share.
    std::deque<std::pair<GameTime, ConnectionId>> pings_;
    std::optional<GameTime> lastPingTick_;
    std::deque<GameTime> botsComing_; // when each summoned bot that has not queued yet was summoned
    // People queued, in order, until they are offered to the cluster (or leave the queue).
    std::deque<std::pair<GameTime, ConnectionId>> toOffer_;
    ConnectionId nextRemoteSeat_ = RemoteSeatBase;
    std::size_t relayed_ = 0;
    std::unordered_map<ConnectionId, std::unique_ptr<Player>> players_;
    // Connections that have not signed in yet, for the AUTH time limit, and the connection each
    // signed-in account holds, for replacing an older one: neither needs a pass over every player.
    std::unordered_set<ConnectionId> awaitingAuth_;
    std::unordered_map<std::int64_t, ConnectionId> byAccount_;
    std::unordered_map<std::uint64_t, std::unique_ptr<Match>> matches_;
    // Every running match's next time limit in time order, so that a tick looks only at the
    // matches that are due; kept current after every call that may move a judge's deadline.
    std::set<std::pair<GameTime, std::uint64_t>> deadlines_;
    // The seats held for accounts whose connection closed during a match: account, (match, seat).
    std::unordered_map<std::int64_t, std::pair<std::uint64_t, int>> held_;
    // Store completions hold a weak copy: one that arrives after the coordinator has gone is dropped.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace bfs
