/*
 * Takes a connection from its first line to its end: it is signed in, queued, paired with an
 * opponent, played through a judge, and given a result once the store has answered. Received
 * filters a line and Dispatch picks the handler by the player's state; StartMatch creates a match,
 * and SettleIfOver, Settle and Announce end it in that order. Players, accounts, held seats,
 * matches and deadlines sit in separate containers that name one another by id, so a step that
 * changes one has to keep the others in line. Opened must come before the lines of a connection
 * and Closed after them, while Advance has to be called regularly, as time limits, pairing and
 * pings run from there. Store answers arrive later through OnLoop, so what they concern is looked
 * up again by id.
 */
#include "server/game/GameCoordinator.h"

#include "common/AccountIdentity.h"
#include "common/FormUrlCodec.h"
#include "common/MatchResumeCodec.h"
#include "common/ProtocolFields.h"
#include "common/ProtocolWords.h"
#include "common/Utf8.h"
#include "server/game/ChatFilter.h"
#include "server/game/ClientVersion.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace bfs {

namespace {

// A command word fit for the log: printable ASCII, at most 32 characters.
std::string Printable(std::string_view word) {
    std::string shown;
    for (const char c : word.substr(0, 32)) {
        shown += (c >= 0x21 && c <= 0x7E) ? c : '?';
    }
    return shown;
}

// The word the store records and GAME_RESULT ends with.
std::string_view ReasonWord(MatchJudge::EndReason reason) {
    // Without a default case the compiler can warn when a reason is added and not handled here;
    // the return after the switch is reached just for a value outside the listed ones.
    switch (reason) {
    case MatchJudge::EndReason::FleetSunk:
        return bf::ProtocolWords::EndFleetSunk;
    case MatchJudge::EndReason::GaveUp:
        return bf::ProtocolWords::EndGaveUp;
    case MatchJudge::EndReason::Left:
        return bf::ProtocolWords::EndLeft;
    case MatchJudge::EndReason::TimedOut:
        return bf::ProtocolWords::EndTimedOut;
    }
    return "unknown";
}

// The phrase completes a log line, as in "SHOOT 3 4 ignored out of turn", so a new one has to read
// well after "ignored".
const char* VerdictWord(MatchJudge::Verdict verdict) {
    switch (verdict) {
    case MatchJudge::Verdict::Accepted:
        return "accepted";
    case MatchJudge::Verdict::WrongPhase:
        return "not in this phase";
    case MatchJudge::Verdict::NotYourTurn:
        return "out of turn";
    case MatchJudge::Verdict::OffBoard:
        return "off the board";
    case MatchJudge::Verdict::AlreadyShot:
        return "at a cell already shot";
    case MatchJudge::Verdict::AlreadyPlaced:
        return "after the fleet was fixed";
    }
    return "?";
}

// Calendar time for the stored record, cut to whole seconds. It is unrelated to GameTime, whose
// start is arbitrary, so the two must not be compared or subtracted.
std::chrono::sys_seconds WallNow() {
    return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
}

} // namespace

// One signed-in or waiting connection, or a seat played here for a player connected to another
// instance. The usual path is AwaitingAuth, Lobby, Queued, Playing and back to Lobby. players_
// owns it through a pointer, so its address stays the same until it is erased or taken out with
// TakePlayer.
struct GameCoordinator::Player {
    // Reserved: taken out of the queue for a match the cluster decided, until it starts. Relayed: in
    // a match another instance hosts.
    enum class State { AwaitingAuth, Lobby, Queued, Reserved, Playing, Relayed };

    // The four limiters have a burst and an interval of their own, so using up one allowance, say
    // for RING, leaves the others untouched.
    Player(ConnectionId id, GameTime now, const Options& options)
        : id(id), openedAt(now), chat(options.chatBurst, options.chatInterval),
          ring(options.ringBurst, options.ringInterval), lines(options.lineBurst, options.lineInterval),
          challenges(options.challengeBurst, options.challengeInterval) {}

    ConnectionId id;
    // Compared with authTimeout in Advance. Adopt leaves it alone, so moving to another
    // coordinator does not give an unsigned connection more time.
    GameTime openedAt;
    State state = State::AwaitingAuth;
    // Filled in by FinishAuthentication. Announce and EndRelay refresh its points after a match,
    // so that the next search is queued with the new value.
    PlayerAccount account;
    RateLimiter chat;
    RateLimiter ring;
    // Charged in Received for a line of whatever kind, also one that is relayed or has to wait for
    // the sign-in. Running out of it closes the connection, while the other three limiters merely
    // cost the player that one request.
    RateLimiter lines;
    RateLimiter challenges;
    // The key in matches_, meaningful in state Playing and set back to 0 when the player leaves
    // the match for the lobby.
    std::uint64_t match = 0;
    // 0 or 1 within the match; the opponent's seat is computed as 1 - seat throughout.
    int seat = 0;
    // Set by Drop. The entry stays in players_ until Closed, and code that looks a player up has
    // to treat a closing one as gone.
    bool closing = false;
    // It also marks one particular search: OfferWaiting compares it with the time filed in
    // toOffer_.
    GameTime queuedAt{};         // the start of its search, kept when taken out and queued again
    MatchQueue::Ties ties;       // what ties it to others in the queue, from its FIND_MATCH
    bool challengeMoved = false; // taken to its friend's coordinator with its CHALLENGE line
    // Must equal the time of this player's live entry in pings_; an entry with another time is
    // stale and SendPings throws it away.
    GameTime pingDue{};
    bool offered = false;     // to the cluster, while queued
    bool seeking = false;     // the cluster is asked for a seat held elsewhere
    bool resumeAsked = false; // and RESUME_MATCH waits for its answer

    // Remote seats get ids from RemoteSeatBase upwards and network connections lie below it, so
    // the id alone tells the two apart.
    bool Remote() const { return id >= RemoteSeatBase; }
    // The AUTH line's session is being looked up; lines that come meanwhile wait here, in order (and
    // travel with the player when another coordinator keeps the account).
    bool authenticating = false;
    std::vector<std::string> early;
};

// Holds a player on its way between two coordinators. While it travels it is in no players_ map,
// so lines for its connection find nobody.
GameCoordinator::Traveller::Traveller(std::unique_ptr<Player> player) : player_(std::move(player)) {}
// These members are defined here, after Player, because destroying or replacing a unique_ptr needs
// the complete type, which the header does not have.
GameCoordinator::Traveller::Traveller(Traveller&&) noexcept = default;
GameCoordinator::Traveller& GameCoordinator::Traveller::operator=(Traveller&&) noexcept = default;
GameCoordinator::Traveller::~Traveller() = default;

// Must not be called after the player was moved out, as Adopt does; PairArrived therefore reads
// the id first.
GameCoordinator::ConnectionId GameCoordinator::Traveller::Connection() const {
    return player_->id;
}

// The account is not filled in before the sign-in, so 0 stands for no account yet.
std::int64_t GameCoordinator::Traveller::Account() const {
    return player_->state == Player::State::AwaitingAuth ? 0 : player_->account.id;
}

// Hands the judge's lines for a seat to the connection that holds it, if it is still there.
class GameCoordinator::SeatOutput : public MatchJudge::Output {
public:
    // Keeps a reference to the match's own seats array, so that giving a seat to another
    // connection redirects the judge's lines at once.
    SeatOutput(Transport& transport, std::array<ConnectionId, 2>& seats)
        : transport_(transport), seats_(seats) {}
    // A line for an empty seat is discarded, not stored: a returning player is sent the whole
    // state by ResumeSeat instead.
    void Send(int seat, std::string line) override {
        if (const auto connection = seats_[static_cast<std::size_t>(seat)]) {
            transport_.Send(connection, line);
        }
    }

private:
    Transport& transport_;
    std::array<ConnectionId, 2>& seats_;
};

// One game with its judge. The member order matters: output refers to seats, and judge is
// constructed with output, so both must exist before it. For the same reason a Match must keep its
// address, which is why matches_ holds pointers.
struct GameCoordinator::Match {
    Match(const Options& options, Transport& transport, std::uint32_t seed, GameTime now,
          std::array<ConnectionId, 2> seatsIn, std::array<PlayerAccount, 2> accountsIn)
        : seats(seatsIn), accounts(std::move(accountsIn)), output(transport, seats),
          judge(options.match, output, seed, now), startedAt(WallNow()) {}

    std::array<ConnectionId, 2> seats; // 0 once the seat's connection is gone
    // Copies taken at the start, so that the match can be recorded and a returning player told
    // about the opponent even when a connection is gone.
    std::array<PlayerAccount, 2> accounts;
    SeatOutput output;
    MatchJudge judge;
    std::chrono::sys_seconds startedAt;
    std::optional<GameTime> filedDeadline;            // the judge's deadline as filed in deadlines_
    // While the match runs, a value here goes with an entry in held_ for the seat's account;
    // HoldSeat sets both and ResumeSeat clears both.
    std::array<std::optional<GameTime>, 2> heldUntil; // a seat held for its account's return
    bool settling = false; // over, its result handed to the store and not yet answered
};

// The parameter options is moved from first, so the members after it read options_. Members are
// initialized in the order of their declaration, hence options_ has to be declared before rating_,
// queue_, ownRematches_ and nextSeed_.
GameCoordinator::GameCoordinator(Options options, PlayerStore& store, Transport& transport,
                                 std::function<void(std::string_view)> log)
    : options_(std::move(options)), store_(store), transport_(transport, cluster_), log_(std::move(log)),
      rating_(options_.points), queue_(options_.queue), ownRematches_(options_.rematchWindow),
      nextSeed_(options_.seed) {}

// Defined here because the maps own Player and Match objects, which are incomplete types in the
// header.
GameCoordinator::~GameCoordinator() = default;

// Wraps a handler into a callback that the store may call on its own thread: the callback posts
// the work to the coordinator's thread, where the handler gets the time at which it runs.
template <typename Value>
std::function<void(Value)> GameCoordinator::OnLoop(GameTime asked,
                                                   std::function<void(GameTime, Value)> handle) {
    // The callback copies post and holds a weak pointer to alive_, so it touches no member of the
    // coordinator on the foreign thread and can outlive it.
    return [post = options_.post, alive = std::weak_ptr<bool>(alive_), asked,
            handle = std::move(handle)](Value value) {
        // Mutable because the value is moved on to the handler, so the posted function is meant to
        // run once.
        auto run = [alive, handle, value = std::move(value)](GameTime now) mutable {
            // Checked on the coordinator's own thread, where it is also destroyed.
            if (alive.lock()) {
                // The handler may use its captured this only behind the check above; after the
                // coordinator's destruction the answer is dropped.
                handle(now, std::move(value));
            }
        };
        if (post) {
            post(std::move(run));
        } else {
            // Without a post function the handler runs inside the store's call, with the time the
            // question was asked. Callers must therefore expect their player or match to be
            // changed or gone when the store call returns.
            run(asked);
        }
    };
}

// The split by id lets the rest of the code send to a remote seat as to a local connection. With
// no cluster set, a line for a remote id is dropped.
void GameCoordinator::Router::Send(ConnectionId connection, std::string_view line) {
    if (connection < RemoteSeatBase) {
        network_.Send(connection, line);
    } else if (cluster_ != nullptr) {
        cluster_->SendRemote(connection, line);
    }
}

// The same split as in Send, so that Drop works for remote seats too.
void GameCoordinator::Router::Close(ConnectionId connection) {
    if (connection < RemoteSeatBase) {
        network_.Close(connection);
    } else if (cluster_ != nullptr) {
        cluster_->CloseRemote(connection);
    }
}

// The log function is optional, and calling an empty std::function would throw.
void GameCoordinator::Log(std::string text) {
    if (log_) {
        log_(text);
    }
}

// Null for an unknown id. The pointer is good until the entry leaves players_, so it has to be
// looked up again after a call that may close, move or settle the player.
GameCoordinator::Player* GameCoordinator::Find(ConnectionId connection) {
    const auto found = players_.find(connection);
    return found == players_.end() ? nullptr : found->second.get();
}

// The connection starts unsigned and is listed in awaitingAuth_, which lets Advance check the
// sign-in limit without walking through the signed-in players.
void GameCoordinator::Opened(ConnectionId connection, GameTime now) {
    auto& player = *(players_[connection] = std::make_unique<Player>(connection, now, options_));
    awaitingAuth_.insert(connection);
    player.pingDue = now + options_.pingInterval;
    // Entries are added at the back with the current time plus a fixed interval, which keeps
    // pings_ sorted by due time as long as time does not run backwards.
    pings_.emplace_back(player.pingDue, connection);
}

// Removes the player and its index entries without reporting the account offline, since the
// connection lives on elsewhere. The connection must be in players_; that is not checked here. Its
// old entry in pings_ stays behind and is sorted out by SendPings.
std::unique_ptr<GameCoordinator::Player> GameCoordinator::TakePlayer(ConnectionId connection) {
    const auto found = players_.find(connection);
    auto player = std::move(found->second);
    players_.erase(found);
    awaitingAuth_.erase(connection);
    // The connection is compared as well, so that a player whose account is listed under another
    // connection does not erase that one's entry.
    if (const auto kept = byAccount_.find(player->account.id);
        kept != byAccount_.end() && kept->second == connection) {
        byAccount_.erase(kept);
    }
    return player;
}

// Hands a searching player over to be matched on another coordinator; nothing when it stopped
// searching or is closing. Its state stays Queued on the way, which PairQueued checks at the other
// end.
std::optional<GameCoordinator::Traveller> GameCoordinator::TakeQueued(ConnectionId connection) {
    const auto* player = Find(connection);
    // A player whose account has a seat held here stays (only an old client searches from there).
    if (player == nullptr || player->closing || player->state != Player::State::Queued ||
        held_.contains(player->account.id)) {
        return std::nullopt;
    }
    // The queue knows the player by connection id alone, so the entry has to go before the player
    // does.
    Dequeue(connection);
    return Traveller(TakePlayer(connection));
}

// Hands over a connection that has not signed in; nothing when the sign-in was finished in the
// meantime or the connection is closing.
std::optional<GameCoordinator::Traveller> GameCoordinator::TakeUnsigned(ConnectionId connection) {
    const auto* player = Find(connection);
    if (player == nullptr || player->closing || player->state != Player::State::AwaitingAuth) {
        return std::nullopt;
    }
    return Traveller(TakePlayer(connection));
}

// The receiving end of a move: files the player under the same connection id and, if it is signed
// in, under its account.
void GameCoordinator::Adopt(Traveller traveller, GameTime now) {
    auto player = std::move(traveller.player_);
    const auto id = player->id;
    // A fresh due time, so that an entry left in pings_ from an earlier stay here no longer
    // matches.
    player->pingDue = now + options_.pingInterval;
    pings_.emplace_back(player->pingDue, id);
    auto& adopted = *(players_[id] = std::move(player));
    if (adopted.state == Player::State::AwaitingAuth) {
        awaitingAuth_.insert(id);
        return;
    }
    // byAccount_ keeps naming the newer connection. Closed compares the id before it erases that
    // entry, so the end of this connection does not show the account as offline.
    if (byAccount_.contains(adopted.account.id)) {
        // A newer sign-in of the same account reached this coordinator while this one travelled.
        Drop(id, "replaced by a newer connection of the same account");
        return;
    }
    byAccount_[adopted.account.id] = id;
}

void GameCoordinator::PairArrived(Traveller second, ConnectionId first, GameTime now) {
    // Read before Adopt, which empties the traveller.
    const auto secondId = second.Connection();
    Adopt(std::move(second), now);
    PairQueued(first, secondId, now);
}

// Starts the match if both are still searching, and otherwise puts whoever still is back into the
// queue. The check is needed because either may have cancelled or closed since the pair was
// formed.
void GameCoordinator::PairQueued(ConnectionId first, ConnectionId secondId, GameTime now) {
    const auto queued = [this](ConnectionId id) {
        const auto* player = Find(id);
        return player != nullptr && !player->closing && player->state == Player::State::Queued;
    };
    if (draining_) {
        for (const auto id : {first, secondId}) {
            if (queued(id)) {
                // Set to Lobby first, so that Closed does not try to take it out of the queue
                // again.
                players_.at(id)->state = Player::State::Lobby;
                Drop(id, "the server is stopping: no new matches");
            }
        }
        return;
    }
    if (queued(first) && queued(secondId)) {
        StartMatch(first, secondId, now);
        return;
    }
    // Both are passed on, as Requeue skips the one that is no longer searching. The other keeps
    // its queuedAt and with it the time it has waited.
    Requeue(first);
    Requeue(secondId);
}

void GameCoordinator::Requeue(ConnectionId connection) {
    const auto* player = Find(connection);
    if (player != nullptr && !player->closing && player->state == Player::State::Queued) {
        Enqueue(*player);
    }
}

// Files the search in the queue shared with the neighbours, or in the coordinator's own if there
// are none. The player's queuedAt and ties must be set before.
void GameCoordinator::Enqueue(const Player& player) {
    if (neighbours_ != nullptr) {
        neighbours_->Queue(player.id, player.account.points, player.account.isBot, player.queuedAt,
                           player.ties);
        return;
    }
    queue_.Add(player.id, player.account.points, player.account.isBot, player.queuedAt, player.ties);
    // An arriving bot counts for the oldest one still expected. If its entry stayed, SummonBots
    // would take it as still on its way and ask for too few.
    if (player.account.isBot && !botsComing_.empty()) {
        botsComing_.pop_front();
    }
}

// Chooses the queue by the same test as Enqueue, so neighbours_ must not change while players are
// queued.
bool GameCoordinator::Dequeue(ConnectionId connection) {
    return neighbours_ != nullptr ? neighbours_->Unqueue(connection) : queue_.Remove(connection);
}

// Gives up the claim on an account made through Keep at sign-in, once neither a connection nor a
// held seat ties it to this coordinator. Callers first remove their own entry from byAccount_ or
// held_, or the account would still look held.
void GameCoordinator::LetGoIfUnheld(std::int64_t account) {
    if (neighbours_ != nullptr && !byAccount_.contains(account) && !held_.contains(account)) {
        neighbours_->LetGo(account);
    }
}

// Marks the connection and asks the transport to close it, but erases nothing itself; the clean-up
// belongs to Closed. That lets Drain call it while walking players_, and a second call does
// nothing.
void GameCoordinator::Drop(ConnectionId connection, std::string_view why) {
    auto* player = Find(connection);
    if (player == nullptr || player->closing) {
        return;
    }
    player->closing = true;
    Log("connection " + std::to_string(connection) + " closed: " + std::string(why));
    transport_.Close(connection);
}

void GameCoordinator::Received(ConnectionId connection, std::string_view line, GameTime now) {
    auto* player = Find(connection);
    if (player == nullptr || player->closing) {
        return;
    }
    // Checked before the content, so that lines ignored below count towards the limit too.
    if (!player->lines.Allow(now)) {
        Drop(connection, "too many lines");
        return;
    }
    if (!bf::Utf8::IsValid(line)) {
        Log("connection " + std::to_string(connection) + ": a line that is not UTF-8 was ignored");
        return;
    }
    // The line goes on unparsed: the match is hosted by another instance, and the command is for
    // that one to judge.
    if (player->state == Player::State::Relayed) {
        cluster_->Forward(connection, line);
        return;
    }
    if (player->authenticating) {
        // Handled once the sign-in is answered; the line limit above bounds how many wait.
        player->early.emplace_back(line);
        return;
    }
    Dispatch(*player, line, now);
}

// Sends a line to the handler for the player's state. FinishAuthentication calls it directly for
// lines that waited, which have already passed the limit and the UTF-8 check.
void GameCoordinator::Dispatch(Player& player, std::string_view line, GameTime now) {
    const ConnectionId connection = player.id;
    const auto fields = bf::ProtocolFields::Split(line);
    // Relies on Split returning at least one field. The fields are views into line, so a handler
    // that keeps one beyond its call has to copy it.
    const auto command = fields.front();
    // The text after the command and one separator, kept unsplit for CHAT: for "CHAT a+b" the
    // command has 4 characters and the rest starts at 5, giving "a+b".
    const auto argsString = fields.size() > 1 ? line.substr(command.size() + 1) : std::string_view{};

    if (player.state == Player::State::AwaitingAuth) {
        if (command != bf::ProtocolWords::Auth) {
            Drop(connection, "the first line was not AUTH");
            return;
        }
        Authenticate(player, line, fields, now);
        return;
    }
    if (command == bf::ProtocolWords::Auth) {
        Log("connection " + std::to_string(connection) + ": a second AUTH was ignored");
        return;
    }
    // The other handler therefore also sees players that are Queued or Reserved, and has to check
    // for those states itself.
    if (player.state == Player::State::Playing) {
        HandleMatch(player, command, argsString, fields, now);
    } else {
        HandleLobby(player, command, fields, now);
    }
}

// Takes the line apart and starts the look-up of the session; the decision is left to
// FinishAuthentication, which runs when the answer is there.
void GameCoordinator::Authenticate(Player& player, std::string_view line,
                                   const std::vector<std::string_view>& fields, GameTime now) {
    // "AUTH identity session version platform"; the identity is whatever stands before the last
    // three fields, so that a user name holding spaces still reads.
    if (fields.size() < 5) {
        transport_.Send(player.id, bf::ProtocolWords::SessionExpired);
        Drop(player.id, "malformed AUTH");
        return;
    }
    const auto platform = fields[fields.size() - 1];
    const auto version = fields[fields.size() - 2];
    const auto session = fields[fields.size() - 3];
    std::string identity(fields[1]);
    // With "AUTH Jo Ann s1 2.0 linux" there are 6 fields: the last three are session, version and
    // platform, the identity starts as "Jo", and the loop adds field 2, "Ann", then stops at i =
    // 3.
    for (std::size_t i = 2; i + 3 < fields.size(); ++i) {
        identity.append(" ").append(fields[i]);
    }
    // An empty session needs no look-up: the missing account takes it straight to the refusal that
    // an unknown session gets.
    if (session.empty()) {
        FinishAuthentication(player.id, std::string(line), identity, std::string(version),
                             std::string(platform), std::nullopt, now);
        return;
    }
    // The lookup runs on a store thread; the answer comes back to this one.
    player.authenticating = true;
    // The callback captures copies and the connection id, because the views die with the line and
    // the player may be gone when the answer comes.
    store_.FindBySession(std::string(session),
                         OnLoop<std::optional<PlayerAccount>>(
                             now, [this, connection = player.id, authLine = std::string(line), identity,
                                   version = std::string(version), platform = std::string(platform)](
                                      GameTime at, std::optional<PlayerAccount> account) {
                                 FinishAuthentication(connection, authLine, identity, version, platform,
                                                      std::move(account), at);
                             }));
}

// Refuses the connection, sends it to the coordinator that keeps the account, or signs it in here.
// The session is checked before the version, so a client is asked to upgrade only after it has
// proved its account.
void GameCoordinator::FinishAuthentication(ConnectionId connection, const std::string& authLine,
                                           const std::string& identity, const std::string& version,
                                           const std::string& platform, std::optional<PlayerAccount> account,
                                           GameTime now) {
    // The connection may have closed during the look-up; the answer is then ignored.
    auto* found = Find(connection);
    if (found == nullptr || found->closing) {
        return;
    }
    auto& player = *found;
    // Cleared before the player can be handed on, since AUTH is handled afresh by the other
    // coordinator and sets it again there.
    player.authenticating = false;
    if (!account || !bf::AccountIdentity::Names(identity, account->email, account->username)) {
        // The session string never reaches the log; the identity the client claimed does.
        Log("connection " + std::to_string(player.id) + ": AUTH as " + Printable(identity) + " refused");
        transport_.Send(player.id, bf::ProtocolWords::SessionExpired);
        Drop(player.id, "unknown session");
        return;
    }
    if (ClientVersion::Compare(version, options_.minimumVersion) < 0) {
        transport_.Send(player.id, std::string(bf::ProtocolWords::UpgradeNeeded) + " " +
                                       bf::FormUrlCodec::Encode(options_.storeUrl));
        Drop(player.id, "client version " + Printable(version) + " is too old");
        return;
    }
    // The coordinator that keeps the account's other connection or held seat signs it in, so that
    // replacing and resuming work as on one thread.
    if (neighbours_ != nullptr && !neighbours_->Keep(account->id)) {
        const auto id = player.id;
        // The player leaves still in state AwaitingAuth, so that Adopt files it as unsigned and
        // the repeated AUTH is accepted.
        auto traveller = Traveller(TakePlayer(id));
        Log("connection " + std::to_string(id) + ": signed in on another loop");
        // Its AUTH is handled again there, and the lines that waited for it go along.
        neighbours_->SendToKeeper(std::move(traveller), account->id, authLine);
        return;
    }
    // One connection per account: a new sign-in replaces an older connection of the same account.
    if (const auto older = byAccount_.find(account->id); older != byAccount_.end()) {
        // Copied, because the entry it comes from is overwritten next.
        const ConnectionId id = older->second;
        // The account stays kept here (and online) through the older connection's end.
        older->second = player.id;
        Drop(id, "replaced by a newer connection of the same account");
        // Closed is run here without waiting for the transport. If the older connection was in a
        // running match and the reconnect window is above zero, its seat is put into held_, and
        // the check further down gives it to the new connection. A later Closed for the same id
        // finds no entry and returns.
        Closed(id, now);
    }
    player.account = std::move(*account);
    player.state = Player::State::Lobby;
    awaitingAuth_.erase(player.id);
    byAccount_[player.account.id] = player.id;
    // The callback is optional. A remote seat is left out because its player's connection belongs
    // to another instance.
    if (options_.presence && !player.Remote()) {
        options_.presence(player.account.id, true);
    }
    Log("connection " + std::to_string(player.id) + ": signed in as account " +
        std::to_string(player.account.id) + (player.account.isBot ? " (bot)" : "") + " on " +
        Printable(platform) + " " + Printable(version));
    // A seat held here is given back at once. Otherwise the cluster is asked, and its answer comes
    // through TakeSeeker if a seat was found or SeekAnswered if not.
    if (held_.count(player.account.id)) {
        ResumeSeat(player, now);
    } else if (cluster_ != nullptr && !player.Remote()) {
        player.seeking = true;
        cluster_->Seek(player.id, player.account);
    }
    // Lines that came while the session was looked up, in the order they came.
    auto early = std::move(player.early);
    // The lines were moved into a local vector and the player is looked up again for each, because
    // a line can close the player or move it to another coordinator.
    for (const auto& line : early) {
        auto* still = Find(connection);
        if (still == nullptr || still->closing) {
            break;
        }
        Dispatch(*still, line, now);
    }
}

void GameCoordinator::SendToSeat(const Match& match, int seat, std::string_view line) {
    if (const auto connection = match.seats[static_cast<std::size_t>(seat)]) {
        transport_.Send(connection, line);
    }
}

// Keeps the seat of a lost connection for its account. The player must be in a running match, and
// it may already be out of players_, as when Closed calls this.
void GameCoordinator::HoldSeat(const Player& player, GameTime now) {
    auto& match = *matches_.at(player.match);
    const auto seat = static_cast<std::size_t>(player.seat);
    match.seats[seat] = 0;
    match.heldUntil[seat] = now + options_.reconnectWindow;
    // Set together with heldUntil, since ReleaseExpiredSeats walks this map and reads the time
    // from the match.
    held_[player.account.id] = {player.match, player.seat};
    // Rounded up, so that the opponent is not told less than the real window: 1500 ms is announced
    // as 2 s.
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(options_.reconnectWindow).count();
    SendToSeat(match, 1 - player.seat,
               std::string(bf::ProtocolWords::OpponentAway) + " " + std::to_string(seconds));
    Log("match " + std::to_string(player.match) + ": seat " + std::to_string(player.seat) + " held for " +
        std::to_string(seconds) + " s");
}

// Puts a signed-in player back into the seat held for its account and sends it the state of the
// game. held_ must have an entry for the account, or at() throws.
void GameCoordinator::ResumeSeat(Player& player, GameTime now) {
    // The binding holds copies, so the entry can be erased on the next line.
    const auto [matchId, seat] = held_.at(player.account.id);
    held_.erase(player.account.id);
    auto& match = *matches_.at(matchId);
    // The clock ran on while the seat was empty: turns that ran out are shot first.
    match.judge.Advance(now);
    // Filled only after the judge was advanced: lines about those late turns would otherwise reach
    // the client before the state that already includes them.
    match.seats[static_cast<std::size_t>(seat)] = player.id;
    match.heldUntil[static_cast<std::size_t>(seat)].reset();
    player.state = Player::State::Playing;
    player.match = matchId;
    player.seat = seat;
    auto state = match.judge.ResumeState(seat, now);
    // The opponent's name, avatar and points are added from the match's copy of the account, so
    // this also works while the opponent is away.
    const auto& opponent = match.accounts[static_cast<std::size_t>(1 - seat)];
    state.opponentName = opponent.username;
    state.opponentAvatar = opponent.avatar;
    state.opponentPoints = opponent.points;
    for (const auto& line : bf::MatchResumeCodec::Encode(state)) {
        transport_.Send(player.id, line);
    }
    SendToSeat(match, 1 - seat, bf::ProtocolWords::OpponentBack);
    Log("match " + std::to_string(matchId) + ": seat " + std::to_string(seat) + " taken back by connection " +
        std::to_string(player.id));
    // Advancing the judge may have ended the match; the player, now seated again, then gets the
    // result like the opponent.
    SettleIfOver(matchId);
}

// Ends the wait for players who did not come back, and lets the judge decide the match.
void GameCoordinator::ReleaseExpiredSeats(GameTime now) {
    // Collected first, because settling a match erases from held_ and would disturb the walk.
    std::vector<std::pair<std::uint64_t, int>> expired;
    for (const auto& [account, seat] : held_) {
        // at() holds because Settle removes the held entries of a match before Announce takes the
        // match away.
        const auto& until = matches_.at(seat.first)->heldUntil[static_cast<std::size_t>(seat.second)];
        if (until && now >= *until) {
            expired.push_back(seat);
        }
    }
    for (const auto& [matchId, seat] : expired) {
        // Both seats of one match may run out together: the first ends the match.
        const auto found = matches_.find(matchId);
        // The match is gone already if the store answered on the spot. If the store is still
        // working, the match is found again, but SettleIfOver stops at its settling mark.
        if (found == matches_.end()) {
            continue;
        }
        auto& match = *found->second;
        // The time at which the window ran out, not the time of this tick, so that a late tick
        // does not allow extra turns to pass.
        const auto until = *match.heldUntil[static_cast<std::size_t>(seat)];
        // Turns that ran out within the window count before the player is given up.
        match.judge.Advance(until);
        match.judge.Leave(seat, until);
        Log("match " + std::to_string(matchId) + ": seat " + std::to_string(seat) +
            " not taken back in time");
        SettleIfOver(matchId);
    }
}

// Stops new matches while running ones play on to their end. Players in state Reserved are not
// handled here: StartReserved refuses them from now on and Unreserve sends them away.
void GameCoordinator::Drain() {
    draining_ = true;
    bots_ = nullptr;
    for (auto& [id, player] : players_) {
        if (player->state == Player::State::Queued) {
            // Withdraws the player from the queue and the cluster while the state still says
            // Queued; the change to Lobby then keeps Closed from doing it again.
            LeaveQueue(*player);
            player->state = Player::State::Lobby;
            Drop(id, "the server is stopping: no new matches");
        }
    }
}

void GameCoordinator::HandleLobby(Player& player, std::string_view command,
                                  const std::vector<std::string_view>& fields, GameTime now) {
    if (command == bf::ProtocolWords::FindMatch) {
        // A repeated request changes nothing, so the player keeps its place and its waiting time.
        if (player.state == Player::State::Queued) {
            return;
        }
        if (draining_) {
            // The client takes a closed connection as a search that ended; it tries again later.
            Drop(player.id, "the server is stopping: no new matches");
            return;
        }
        if (player.Remote()) {
            return; // a remote seat searches on its own instance
        }
        player.seeking = false; // a search from the lobby: a seat held elsewhere stays there
        player.state = Player::State::Queued;
        // The time and the ties are set before Enqueue, which reads them from the player.
        player.queuedAt = now;
        player.ties = TiesOf(player, now);
        Enqueue(player);
        if (cluster_ != nullptr && !player.account.isBot) {
            // Not offered to the cluster yet: OfferWaiting does so after offerDelay, which gives
            // an opponent on this instance the first chance.
            toOffer_.emplace_back(now, player.id);
        }
        Pair(now);
    } else if (command == bf::ProtocolWords::CancelMatchmaking) {
        // A reserved player can cancel as well. StartReserved then finds it in the lobby and
        // reports that the match cannot start.
        if (player.state == Player::State::Queued || player.state == Player::State::Reserved) {
            LeaveQueue(player);
            player.state = Player::State::Lobby;
        }
    } else if (command == bf::ProtocolWords::ResumeMatch) {
        // A client back after a lost connection asks for its match; a held seat was already given
        // back at AUTH, so here there is none, unless another instance holds it (asked at AUTH).
        if (player.seeking) {
            // The reply is put off until the cluster has answered; SeekAnswered then sends it if
            // no seat was found.
            player.resumeAsked = true;
        } else {
            transport_.Send(player.id, bf::ProtocolWords::NoMatchHeld);
        }
    } else if (command == bf::ProtocolWords::Challenge) {
        HandleChallenge(player, fields, now);
    } else if (command == bf::ProtocolWords::AcceptChallenge ||
               command == bf::ProtocolWords::DeclineChallenge) {
        AnswerChallenge(player, command == bf::ProtocolWords::AcceptChallenge, fields, now);
    } else {
        Log("connection " + std::to_string(player.id) + ": " + Printable(command) +
            " ignored outside a match");
    }
}

// Passes a command to the judge, which decides whether it is allowed at this moment; a refused one
// is logged and the match goes on. The player must be in state Playing with its match in matches_.
void GameCoordinator::HandleMatch(Player& player, std::string_view command, std::string_view argsString,
                                  const std::vector<std::string_view>& fields, GameTime now) {
    // Copied, because Announce sets player.match to 0 or, for a remote seat, erases the player.
    const std::uint64_t matchId = player.match;
    auto& match = *matches_.at(matchId);
    auto& judge = match.judge;
    const int seat = player.seat;
    if (match.settling) {
        // Over and waiting for the store. A player who searches again meanwhile gives up hearing
        // this result; anything else has nothing left to act on.
        if (command == bf::ProtocolWords::FindMatch) {
            // With the seat emptied, Announce finds no connection to send the result to; the
            // record for the store is not affected.
            match.seats[static_cast<std::size_t>(seat)] = 0;
            player.state = Player::State::Lobby;
            player.match = 0;
            HandleLobby(player, command, fields, now);
        } else {
            Log("connection " + std::to_string(player.id) + ": " + Printable(command) +
                " ignored while the match's result is stored");
        }
        return;
    }
    if (command == bf::ProtocolWords::PlaceShips) {
        // The judge gets the fields without the command word.
        const auto verdict = judge.PlaceShips(seat, std::span(fields).subspan(1), now);
        if (verdict != MatchJudge::Verdict::Accepted) {
            Log("connection " + std::to_string(player.id) + ": PLACE_SHIPS ignored " + VerdictWord(verdict));
        }
    } else if (command == bf::ProtocolWords::Shoot) {
        int x = 0;
        int y = 0;
        try {
            // A wrong number of fields is thrown as well, so that it ends in the same place as a
            // field that is no number. Whether the cell lies on the board is left to the judge.
            if (fields.size() != 3) {
                throw std::invalid_argument("SHOOT takes two fields");
            }
            x = bf::ProtocolFields::ParseInt(fields[1]);
            y = bf::ProtocolFields::ParseInt(fields[2]);
        } catch (const std::invalid_argument&) {
            Log("connection " + std::to_string(player.id) + ": malformed SHOOT ignored");
            return;
        }
        const auto verdict = judge.Shoot(seat, x, y, now);
        if (verdict != MatchJudge::Verdict::Accepted) {
            Log("connection " + std::to_string(player.id) + ": SHOOT " + std::to_string(x) + " " +
                std::to_string(y) + " ignored " + VerdictWord(verdict));
        }
    } else if (command == bf::ProtocolWords::GiveUp) {
        judge.GiveUp(seat, now);
    } else if (command == bf::ProtocolWords::Chat || command == bf::ProtocolWords::Ring) {
        Relay(player, command, argsString, now);
    } else if (command == bf::ProtocolWords::ResumeMatch) {
        // The seat was given back at AUTH and the state sent then.
    } else if (command == bf::ProtocolWords::FindMatch) {
        // A client that does not know the resume lines was given its seat back and is searching
        // from the lobby: it leaves the match, as a disconnect would, and searches.
        judge.Leave(seat, now);
        const bool remote = player.Remote(); // a remote seat is gone once its match is settled
        SettleIfOver(matchId);
        if (!remote) {
            HandleLobby(player, command, fields, now);
        }
        return;
    } else {
        Log("connection " + std::to_string(player.id) + ": " + Printable(command) + " ignored in a match");
    }
    // Runs after refused commands too: it files the judge's new deadline and settles the match if
    // the command ended it.
    SettleIfOver(matchId);
}

void GameCoordinator::Relay(Player& player, std::string_view command, std::string_view argsString,
                            GameTime now) {
    auto& match = *matches_.at(player.match);
    const auto opponent = match.seats[static_cast<std::size_t>(1 - player.seat)];
    // Nothing is kept for an opponent who is away; the message is lost.
    if (match.judge.CurrentPhase() == MatchJudge::Phase::Over || opponent == 0) {
        return;
    }
    if (command == bf::ProtocolWords::Ring) {
        if (player.ring.Allow(now)) {
            transport_.Send(opponent, bf::ProtocolWords::Ring);
        } else {
            Log("connection " + std::to_string(player.id) + ": RING over the rate limit ignored");
        }
        return;
    }
    // "CHAT text": the text travels encoded; it is decoded, checked and encoded again, so that what
    // the opponent receives is always well-formed.
    const auto decoded = bf::FormUrlCodec::Decode(argsString);
    // The limit counts decoded bytes: "%C3%A9" is 6 characters on the line but 2 bytes here. UTF-8
    // is checked again because "%FF" passes the check in Received as plain ASCII and decodes to a
    // byte that is not valid.
    if (decoded.empty() || decoded.size() > options_.chatMaxBytes || !bf::Utf8::IsValid(decoded)) {
        Log("connection " + std::to_string(player.id) + ": CHAT of " + std::to_string(decoded.size()) +
            " bytes ignored (empty, too long or not UTF-8)");
        return;
    }
    const auto text = ChatFilter::Clean(decoded);
    if (!text || text->empty()) {
        Log("connection " + std::to_string(player.id) + ": CHAT ignored (" +
            (text ? "nothing left without its direction marks" : "a control character") + ")");
        return;
    }
    // Charged last, so that a text refused above does not use up the allowance.
    if (!player.chat.Allow(now)) {
        Log("connection " + std::to_string(player.id) + ": CHAT over the rate limit ignored");
        return;
    }
    // The name is encoded too, so that a ":" in it cannot move the client's split.
    transport_.Send(opponent, std::string(bf::ProtocolWords::Chat) + " " +
                                  bf::FormUrlCodec::Encode(player.account.username) + ":" +
                                  bf::FormUrlCodec::Encode(*text));
}

// The end of a connection: removes the player and then undoes whatever its state tied it to.
// Unknown ids are ignored, which covers connections that FinishAuthentication or AdoptRemote
// already ended.
void GameCoordinator::Closed(ConnectionId connection, GameTime now) {
    const auto found = players_.find(connection);
    if (found == players_.end()) {
        return;
    }
    // Kept alive by this local pointer, but out of the map, so that the calls below no longer find
    // the connection and send it nothing.
    auto player = std::move(found->second);
    players_.erase(found);
    if (player->state == Player::State::AwaitingAuth) {
        awaitingAuth_.erase(connection);
    } else if (const auto held = byAccount_.find(player->account.id);
               held != byAccount_.end() && held->second == connection) {
        // Erased before LetGoIfUnheld at the end, which would otherwise still see the account as
        // connected.
        byAccount_.erase(held);
        if (options_.presence && !player->Remote()) {
            options_.presence(player->account.id, false);
        }
        CloseChallengeOf(player->account.id, bf::ChallengeCodec::Reason::Offline);
    }
    if (player->state == Player::State::Queued) {
        LeaveQueue(*player);
    } else if (player->state == Player::State::Relayed) {
        // relayed_ counts the players in state Relayed, so it has to change whenever a player
        // enters or leaves that state.
        --relayed_;
        cluster_->Gone(connection);
    } else if (player->state == Player::State::Playing) {
        const auto matchId = player->match;
        auto& match = *matches_.at(matchId);
        // Turns that ran out before the connection ended count first. They may end the match, and
        // then there is no seat left to hold.
        match.judge.Advance(now);
        if (options_.reconnectWindow > GameTime::zero() &&
            match.judge.CurrentPhase() != MatchJudge::Phase::Over) {
            HoldSeat(*player, now);
        } else {
            // Without a window, or with the match over, the seat is given up for good.
            match.seats[static_cast<std::size_t>(player->seat)] = 0;
            match.judge.Leave(player->seat, now);
        }
        SettleIfOver(matchId);
    }
    // Comes last, so that a seat just held for the account keeps it here. A connection that has
    // not signed in has no account to release.
    if (player->state != Player::State::AwaitingAuth) {
        LetGoIfUnheld(player->account.id);
    }
}

// Seats two players, the first in seat 0 and the second in seat 1. Both must be signed in and in
// players_; the callers check their state.
void GameCoordinator::StartMatch(ConnectionId first, ConnectionId second, GameTime now) {
    auto& a = *players_.at(first);
    auto& b = *players_.at(second);
    const std::uint64_t id = nextMatchId_++;
    // Each match gets the next seed, so its random choices depend on the start seed and the order
    // in which matches begin.
    auto& match = *(matches_[id] = std::make_unique<Match>(
                        options_, transport_, nextSeed_++, now, std::array<ConnectionId, 2>{first, second},
                        std::array<PlayerAccount, 2>{a.account, b.account}));
    // Filed at once, as Advance finds matches with a time limit through deadlines_ alone.
    FileDeadline(id, match);
    for (const auto* player : {&a, &b}) {
        // Whatever else either was asked or waited for is over now.
        CloseChallengeOf(player->account.id, bf::ChallengeCodec::Reason::Busy);
        rematches_->Forget(player->account.id);
        queue_.ForgetRematchWith(player->account.id);
    }
    for (auto* player : {&a, &b}) {
        if (player->state == Player::State::Queued) {
            // A pair taken from the queue may be out of it already, but an offer to the cluster
            // has to be withdrawn too, or another instance could still pick the player.
            LeaveQueue(*player);
        }
        player->state = Player::State::Playing;
        player->match = id;
        player->seat = player == &a ? 0 : 1;
        const auto& other = player == &a ? b.account : a.account;
        // Each side gets the other's data. The name is encoded because a space in it would split
        // it into two fields.
        transport_.Send(player->id, std::string(bf::ProtocolWords::MatchFound) + " " +
                                        bf::FormUrlCodec::Encode(other.username) + " " +
                                        std::to_string(other.avatar) + " " + std::to_string(other.points));
    }
    Log("match " + std::to_string(id) + ": account " + std::to_string(a.account.id) + " against account " +
        std::to_string(b.account.id));
}

// Called after whatever may have moved the judge on. It takes the id rather than a reference, as
// the match may have been announced and erased by an earlier call.
void GameCoordinator::SettleIfOver(std::uint64_t matchId) {
    const auto found = matches_.find(matchId);
    if (found == matches_.end()) {
        return;
    }
    auto& match = *found->second;
    FileDeadline(matchId, match);
    if (!match.judge.Result() || match.settling) {
        return;
    }
    // Set before Settle, so that the result is recorded once even if further lines or ticks arrive
    // before the store answers.
    match.settling = true;
    // A match against a bot leaves no offer of a rematch.
    if (!match.accounts[0].isBot && !match.accounts[1].isBot) {
        rematches_->MatchEnded(match.accounts[0].id, match.accounts[1].id, match.judge.Result()->at);
    }
    // The last step on purpose: if the store answers on the spot, Announce has destroyed the match
    // when this returns.
    Settle(matchId, match);
}

// Keeps at most one entry per match in deadlines_, which is ordered by time. If match 7 was filed
// at 5000 and the judge now says 8000, {5000, 7} is erased and {8000, 7} inserted.
void GameCoordinator::FileDeadline(std::uint64_t matchId, Match& match) {
    const auto deadline = match.judge.Deadline();
    if (deadline == match.filedDeadline) {
        return;
    }
    if (match.filedDeadline) {
        // Entries are found by their exact time and id, which is why the match remembers the time
        // it was filed under.
        deadlines_.erase({*match.filedDeadline, matchId});
    }
    if (deadline) {
        deadlines_.insert({*deadline, matchId});
    }
    match.filedDeadline = deadline;
}

namespace {

// Whether each player fired a shot of its own (not one the server fired when a turn ran out).
bool BothShot(const std::vector<MatchShot>& shots) {
    std::array<bool, 2> shot{};
    for (const auto& each : shots) {
        if (!each.automatic) {
            // The shooter is used as an index and must be seat 0 or 1.
            shot[static_cast<std::size_t>(each.shooter)] = true;
        }
    }
    return shot[0] && shot[1];
}

} // namespace

// Builds the record of a finished match and hands it to the store with the rule for the points.
// The judge must have a result, and SettleIfOver sees to it that this runs once per match.
void GameCoordinator::Settle(std::uint64_t matchId, Match& match) {
    const auto& outcome = *match.judge.Result();
    const int winner = outcome.winner;
    const int loser = 1 - winner;
    MatchRecord record;
    for (int seat = 0; seat < 2; ++seat) {
        const auto s = static_cast<std::size_t>(seat);
        record.players[s] = match.accounts[s].id;
        record.pointsBefore[s] = match.accounts[s].points;
        // A match can end before a player has placed its ships; that seat's text then keeps its
        // initial value.
        if (const auto& fleet = match.judge.FleetOf(seat)) {
            record.fleets[s] = fleet->Fields();
        }
    }
    for (int seat = 0; seat < 2; ++seat) {
        // A match can also end while a seat is held. The entry has to go, or the account's next
        // sign-in would look for a match that no longer exists.
        if (match.heldUntil[static_cast<std::size_t>(seat)]) {
            held_.erase(match.accounts[static_cast<std::size_t>(seat)].id);
            LetGoIfUnheld(match.accounts[static_cast<std::size_t>(seat)].id);
        }
    }
    record.winner = winner;
    record.result = std::string(ReasonWord(outcome.reason));
    record.shots = match.judge.Shots();
    record.started = match.startedAt;
    record.ended = WallNow();
    // A match given up before both players have fired a shot of their own was not played: it moves
    // no points, so giving up at once against one's own second account gains nothing. A player who
    // leaves (or is replaced by a new sign-in) still loses, as a disconnect always has: the opponent
    // who stayed keeps the win, and the daily fall-off between the same two accounts limits farming.
    const bool played = outcome.reason != MatchJudge::EndReason::GaveUp || BothShot(record.shots);
    // Rated from the points the store holds when it writes them (another server process may have
    // moved them since these players signed in), inside the same transaction, on the store's thread:
    // the rule holds copies only.
    auto rule = [rating = rating_, played, winner, loser](const std::array<int, 2>& stored,
                                                          int earlierPairMatches) {
        // The match is still recorded; only the points come back unchanged.
        if (!played) {
            return stored;
        }
        // Rate works with winner and loser, the store with seats. With winner 1 and stored points
        // {1000, 1200} the call is Rate(1200, 1000, ...), and winnerPoints goes back to index 1.
        const auto rated = rating.Rate(stored[static_cast<std::size_t>(winner)],
                                       stored[static_cast<std::size_t>(loser)], earlierPairMatches);
        std::array<int, 2> after{};
        after[static_cast<std::size_t>(winner)] = rated.winnerPoints;
        after[static_cast<std::size_t>(loser)] = rated.loserPoints;
        return after;
    };
    // The players hear the result only once the store has answered, so a GAME_RESULT a player saw
    // is in the store; the match stays (over, its lines ignored) until then.
    store_.RecordMatch(std::move(record), std::move(rule),
                       OnLoop<std::optional<StoredPoints>>(
                           GameTime{}, [this, matchId](GameTime, std::optional<StoredPoints> stored) {
                               Announce(matchId, stored);
                           }));
}

// Runs when the store has answered: takes the match away, tells the players still there and
// returns them to the lobby. An empty stored means that the match was not written.
void GameCoordinator::Announce(std::uint64_t matchId, const std::optional<StoredPoints>& stored) {
    const auto found = matches_.find(matchId);
    if (found == matches_.end()) {
        return;
    }
    // Moved out before the entry is erased, so that the match lives until the end of this method.
    const auto match = std::move(found->second);
    matches_.erase(found);
    const auto& outcome = *match->judge.Result();
    const int winner = outcome.winner;
    const auto result = ReasonWord(outcome.reason);
    StoredPoints points;
    if (stored) {
        points = *stored;
    } else {
        // Nothing was written, so nobody's points moved: the result says so.
        Log("match result could not be stored; points stay as they were");
        // The points known at the start of the match are shown as both before and after.
        points.before = {match->accounts[0].points, match->accounts[1].points};
        points.after = points.before;
    }
    Log("match over: seat " + std::to_string(winner) + " won (" + std::string(result) + "), points " +
        std::to_string(points.before[0]) + "->" + std::to_string(points.after[0]) + " and " +
        std::to_string(points.before[1]) + "->" + std::to_string(points.after[1]));
    for (int seat = 0; seat < 2; ++seat) {
        const auto s = static_cast<std::size_t>(seat);
        const auto o = static_cast<std::size_t>(1 - seat);
        const auto connection = match->seats[s];
        auto* player = connection ? Find(connection) : nullptr;
        // The connection may have moved on while the store was working: it can be in the queue or
        // even in another match, so both the state and the match id are compared.
        if (player == nullptr || player->state != Player::State::Playing || player->match != matchId) {
            continue;
        }
        player->state = Player::State::Lobby;
        player->match = 0;
        // The next search and the next MATCH_FOUND use these points.
        player->account.points = points.after[s];
        // The player's own points come first, then the opponent's. With before {1000, 1100} and
        // after {1012, 1088}, seat 1 reads 1100 1088 1000 1012.
        transport_.Send(connection, std::string(bf::ProtocolWords::GameResult) + " " +
                                        bf::ProtocolFields::BoolWord(seat == winner) + " " +
                                        std::to_string(points.before[s]) + " " +
                                        std::to_string(points.after[s]) + " " +
                                        std::to_string(points.before[o]) + " " +
                                        std::to_string(points.after[o]) + " " + std::string(result));
        if (player->Remote()) {
            // The player is back in the lobby of its own instance; the remote seat is done.
            cluster_->EndRemote(connection, points.after[s]);
            if (const auto held = byAccount_.find(player->account.id);
                held != byAccount_.end() && held->second == connection) {
                byAccount_.erase(held);
            }
            // Destroys the player, so nothing may use the pointer after this.
            players_.erase(connection);
        }
    }
}

// The regular tick that drives whatever depends on time rather than on a line from a client.
void GameCoordinator::Advance(GameTime now) {
    // A connection dropped here stays in awaitingAuth_ until Closed and may be listed again by the
    // next tick; Drop ignores it then.
    std::vector<ConnectionId> late;
    for (const auto id : awaitingAuth_) {
        if (now - players_.at(id)->openedAt >= options_.authTimeout) {
            late.push_back(id);
        }
    }
    for (const auto id : late) {
        Drop(id, "no AUTH in time");
    }

    // Before the general deadlines, so that a match whose window ran out is advanced to the end of
    // the window and not straight to now.
    ReleaseExpiredSeats(now);
    ExpireChallenges(now);

    // The ids are copied first, because settling refiles deadlines and would change the set during
    // the walk.
    std::vector<std::uint64_t> ids;
    // The set is ordered by time, so the walk ends at the first deadline that is not due.
    for (auto due = deadlines_.begin(); due != deadlines_.end() && now >= due->first; ++due) {
        ids.push_back(due->second);
    }
    for (const auto id : ids) {
        matches_.at(id)->judge.Advance(now);
    }
    // A loop of its own: settling can take a match out of matches_, and by now the judges that
    // were due have been advanced.
    for (const auto id : ids) {
        SettleIfOver(id);
    }

    Pair(now);

    if (cluster_ != nullptr) {
        cluster_->Advance(now);
    }

    SendPings(now);
}

void GameCoordinator::SendPings(GameTime now) {
    // A tick sends at most its share of the pings: the connections times the time since the last
    // tick over the interval, rounded up. Connections opened in one burst are pinged over the
    // interval, not in one tick, and stay spread afterwards (each is pinged again an interval after
    // its PING went out).
    const auto elapsed = lastPingTick_ ? now - *lastPingTick_ : options_.pingInterval;
    lastPingTick_ = now;
    // At least 1, so that an interval of zero does not lead to a division by zero.
    const auto interval = std::max<GameTime::rep>(1, options_.pingInterval.count());
    // With 500 players, 100 ms since the last tick and an interval of 30000 ms this is (50000 +
    // 29999) / 30000 = 2. Rounding up matters for few players, whose share would otherwise be cut
    // to 0 on each short tick.
    auto share = static_cast<std::size_t>(
        (static_cast<GameTime::rep>(players_.size()) * elapsed.count() + interval - 1) / interval);
    while (!pings_.empty() && pings_.front().first <= now) {
        const auto [due, id] = pings_.front();
        auto* player = Find(id);
        // Stale entries are cleared before the share is looked at, so they cost none of it.
        if (player == nullptr || player->pingDue != due) {
            pings_.pop_front(); // gone, or moved away and back
            continue;
        }
        // The entry stays at the front and is the first to be served on the next tick.
        if (share == 0) {
            break;
        }
        pings_.pop_front();
        // A closing connection gets no PING and uses no share, but stays filed until Closed
        // removes the player.
        if (!player->closing) {
            transport_.Send(id, bf::ProtocolWords::Ping);
            --share;
        }
        // Counted from now and not from the old due time, which keeps the queue sorted and the
        // pings spread out.
        player->pingDue = now + options_.pingInterval;
        pings_.emplace_back(player->pingDue, id);
    }
}

// Starts the matches the queue can form. Offers and bots come afterwards, so that they concern
// players for whom nobody was found here.
void GameCoordinator::Pair(GameTime now) {
    for (const auto& pair : neighbours_ != nullptr ? neighbours_->TakePairs(now) : queue_.TakePairs(now)) {
        StartMatch(pair.first, pair.second, now);
    }
    OfferWaiting(now);
    SummonBots(now);
}

// Entries stand in the order in which the searches began, so the loop can stop at the first one
// that has not waited long enough.
void GameCoordinator::OfferWaiting(GameTime now) {
    while (!toOffer_.empty() && now - toOffer_.front().first >= options_.offerDelay) {
        const auto [since, id] = toOffer_.front();
        toOffer_.pop_front();
        auto* player = Find(id);
        // Entries are not removed when a search ends. A player who cancelled and searched again
        // has a new queuedAt and an entry of its own, so the old one is skipped here.
        if (cluster_ != nullptr && player != nullptr && player->state == Player::State::Queued &&
            player->queuedAt == since && !player->offered && !player->closing) {
            player->offered = true;
            cluster_->Offer(id, player->account, since);
        }
    }
}

// Ends a search in both places, the queue and the cluster. offered is set only where cluster_ was
// tested, so the pointer needs no test here.
void GameCoordinator::LeaveQueue(Player& player) {
    Dequeue(player.id);
    if (player.offered) {
        player.offered = false;
        cluster_->Withdraw(player.id);
    }
}

// Takes a searcher out of the queue for a match the cluster has decided and returns a copy of its
// account. Nothing means it is no longer available. StartReserved, BeginRelay or Unreserve
// continues from the Reserved state.
std::optional<PlayerAccount> GameCoordinator::Reserve(ConnectionId searcher) {
    auto* player = Find(searcher);
    if (player == nullptr || player->closing || player->state != Player::State::Queued) {
        return std::nullopt;
    }
    LeaveQueue(*player);
    player->state = Player::State::Reserved;
    return player->account;
}

// Takes a reservation or a relay back when its match does not come about, and lets the player go
// on searching.
void GameCoordinator::Unreserve(ConnectionId searcher, GameTime now) {
    auto* player = Find(searcher);
    if (player == nullptr ||
        (player->state != Player::State::Reserved && player->state != Player::State::Relayed)) {
        return;
    }
    if (player->state == Player::State::Relayed) {
        --relayed_;
    }
    if (player->Remote()) {
        // A remote seat has no search of its own to return to here, so it is ended like a closed
        // connection.
        Closed(searcher, now);
        return;
    }
    if (draining_) {
        // No new match starts here: the searcher is told as Drain tells those in the queue.
        player->state = Player::State::Lobby;
        Drop(searcher, "the server is stopping: no new matches");
        return;
    }
    // queuedAt is left as it was, so the time already waited still counts.
    player->state = Player::State::Queued;
    Enqueue(*player);
    if (cluster_ != nullptr && !player->account.isBot && !player->closing) {
        // Offered directly rather than through toOffer_, where HandleLobby files a search just
        // once and whose entry may already be used up.
        player->offered = true;
        cluster_->Offer(searcher, player->account, player->queuedAt);
    }
}

// Creates a player here for an account connected to another instance and returns the id that
// stands for it. It starts as Reserved, without AUTH, and is entered neither in awaitingAuth_ nor
// in pings_, so the sign-in limit and the pings do not apply to it.
GameCoordinator::ConnectionId GameCoordinator::AdoptRemote(const PlayerAccount& account, GameTime now) {
    const ConnectionId id = nextRemoteSeat_++;
    // One seat per account, as at AUTH: an older connection of the same account here is replaced.
    if (const auto older = byAccount_.find(account.id); older != byAccount_.end()) {
        const ConnectionId oldId = older->second;
        Drop(oldId, "replaced by a remote seat of the same account");
        // Run before the new entry is made. A seat the older connection had in a running match can
        // thereby become a held one, which ResumeRemote gives to the new seat.
        Closed(oldId, now);
    }
    auto& player = *(players_[id] = std::make_unique<Player>(id, now, options_));
    player.state = Player::State::Reserved;
    player.account = account;
    byAccount_[account.id] = id;
    return id;
}

// Starts a match between two reserved seats. False means that nothing was changed, because the
// server is draining or one of them cancelled, closed or is unknown.
bool GameCoordinator::StartReserved(ConnectionId first, ConnectionId second, GameTime now) {
    if (draining_) {
        return false;
    }
    for (const auto id : {first, second}) {
        const auto* player = Find(id);
        if (player == nullptr || player->closing || player->state != Player::State::Reserved) {
            return false;
        }
    }
    StartMatch(first, second, now);
    return true;
}

// From here on Received forwards the player's lines to the cluster. A player who left the Reserved
// state in the meantime is not touched.
void GameCoordinator::BeginRelay(ConnectionId player) {
    if (auto* found = Find(player); found != nullptr && found->state == Player::State::Reserved) {
        found->state = Player::State::Relayed;
        ++relayed_;
    }
}

// Returns the player to the lobby with its new points. The state test keeps a repeated call from
// lowering relayed_ twice.
void GameCoordinator::EndRelay(ConnectionId player, int points) {
    if (auto* found = Find(player); found != nullptr && found->state == Player::State::Relayed) {
        found->state = Player::State::Lobby;
        found->account.points = points;
        --relayed_;
    }
}

// The answer to Seek when a seat was found elsewhere: the player goes straight from the lobby to
// being relayed. Nothing if it has started a search since, which clears seeking, or is closing.
std::optional<PlayerAccount> GameCoordinator::TakeSeeker(ConnectionId player) {
    auto* found = Find(player);
    if (found == nullptr || found->closing || !found->seeking || found->state != Player::State::Lobby) {
        return std::nullopt;
    }
    found->seeking = false;
    found->state = Player::State::Relayed;
    ++relayed_;
    return found->account;
}

// The answer to Seek when there is no seat to resume.
void GameCoordinator::SeekAnswered(ConnectionId player) {
    auto* found = Find(player);
    if (found == nullptr || found->closing) {
        return;
    }
    found->seeking = false;
    // The flag is cleared as it is read, so a waiting RESUME_MATCH gets one reply.
    if (std::exchange(found->resumeAsked, false)) {
        transport_.Send(player, bf::ProtocolWords::NoMatchHeld);
    }
}

// The remote seat through which an account is playing here, if there is one; a seat that is merely
// reserved does not count.
std::optional<GameCoordinator::ConnectionId> GameCoordinator::RemoteSeatOf(std::int64_t account) const {
    const auto found = byAccount_.find(account);
    if (found == byAccount_.end() || found->second < RemoteSeatBase) {
        return std::nullopt;
    }
    // at() relies on byAccount_ naming only connections that are in players_, so the two must be
    // changed together.
    const auto& player = *players_.at(found->second);
    return player.state == Player::State::Playing ? std::optional(found->second) : std::nullopt;
}

// Continues a held match through a seat made by AdoptRemote. Nothing happens if the hold has run
// out by then.
void GameCoordinator::ResumeRemote(ConnectionId seat, GameTime now) {
    auto* player = Find(seat);
    if (player != nullptr && player->state == Player::State::Reserved && held_.count(player->account.id)) {
        ResumeSeat(*player, now);
    }
}

// Passes on a line meant for a player connected here, whatever its state, unless the connection is
// closing.
void GameCoordinator::Deliver(ConnectionId player, std::string_view line) {
    if (auto* found = Find(player); found != nullptr && !found->closing) {
        transport_.Send(player, line);
    }
}

void GameCoordinator::Disconnect(ConnectionId connection, std::string_view why) {
    Drop(connection, why);
}

void GameCoordinator::SummonBots(GameTime now) {
    if (neighbours_ != nullptr) {
        // Only the coordinator that has the bots summons them, for the whole shared queue.
        int wanted = bots_ == nullptr ? 0 : neighbours_->BotsWanted(now);
        // Stops when enough bots were asked for or when Summon reports that it has none to send.
        while (wanted-- > 0 && bots_->Summon()) {
            neighbours_->BotSummoned(now);
        }
        return;
    }
    // A bot that did not turn up within the limit is no longer expected, so another can be
    // summoned in its place.
    while (!botsComing_.empty() && now - botsComing_.front() >= options_.botArrivalLimit) {
        botsComing_.pop_front();
    }
    if (bots_ == nullptr) {
        return;
    }
    // Bots on their way are subtracted: 3 people waiting and 1 bot coming leave 2 to summon. The
    // difference may be negative, and then the loop does not run.
    int wanted = queue_.PeopleWaitingForBots(now) - static_cast<int>(botsComing_.size());
    while (wanted-- > 0 && bots_->Summon()) {
        botsComing_.push_back(now);
    }
}

// --- Ties between players: challenges, rematches, friends in the queue ---

GameCoordinator::Player* GameCoordinator::SignedIn(std::int64_t account) {
    // Looks an account up through its connection and treats a closing one as absent, so that
    // callers can send to the result without a further test.
    const auto found = byAccount_.find(account);
    auto* player = found == byAccount_.end() ? nullptr : Find(found->second);
    return player != nullptr && !player->closing ? player : nullptr;
}

// Worked out once when a search starts and kept with the player, so putting the player back into
// the queue does not ask the store again. Bots get no ties.
MatchQueue::Ties GameCoordinator::TiesOf(const Player& player, GameTime now) {
    MatchQueue::Ties ties;
    if (player.account.isBot) {
        return ties;
    }
    ties.account = player.account.id;
    for (const auto& each : store_.FriendsOf(player.account.id)) {
        ties.friends.push_back(each.id);
    }
    if (const auto offer = rematches_->For(player.account.id, now)) {
        ties.rematchWith = offer->partner;
        ties.rematchUntil = offer->until;
    }
    return ties;
}

// Checks a challenge step by step from cheap to costly, and opens it if both accounts are friends,
// signed in here and free. A refusal tells the challenger the reason and leaves no challenge
// behind.
void GameCoordinator::HandleChallenge(Player& player, const std::vector<std::string_view>& fields,
                                      GameTime now) {
    using Reason = bf::ChallengeCodec::Reason;
    std::string name;
    try {
        name = bf::ChallengeCodec::DecodeName({fields.begin() + 1, fields.end()});
    } catch (const std::invalid_argument&) {
        Log("connection " + std::to_string(player.id) + ": malformed CHALLENGE ignored");
        return;
    }
    const auto refuse = [&](Reason reason) {
        transport_.Send(player.id, bf::ChallengeCodec::Refusal(name, reason));
        Log("connection " + std::to_string(player.id) + ": CHALLENGE refused (" +
            std::string(bf::ChallengeCodec::Word(reason)) + ")");
    };
    // The rate limit comes first, so that a flood costs no look-up in the store; a line handled
    // again after the challenger was taken to its friend's coordinator has paid already.
    if (!std::exchange(player.challengeMoved, false) && !player.challenges.Allow(now)) {
        refuse(Reason::TooOften);
        return;
    }
    // An account may be part of one open challenge at a time; the target is tested further down.
    // CloseChallengeOf depends on this, as it takes out a single challenge.
    if (player.account.isBot || challenges_.Involved(player.account.id)) {
        refuse(Reason::Pending);
        return;
    }
    const auto friends = store_.FriendsOf(player.account.id);
    // The name must match exactly. Finding the challenger's own account counts as no friend.
    const auto listed = std::find_if(friends.begin(), friends.end(),
                                     [&](const PlayerFriend& each) { return each.username == name; });
    if (listed == friends.end() || listed->id == player.account.id) {
        refuse(Reason::NotFriend);
        return;
    }
    // The friendship has to stand on both lists. A missing entry on either side gives the same
    // reason, so the challenger cannot tell which one is missing.
    const auto back = store_.FriendsOf(listed->id);
    if (std::none_of(back.begin(), back.end(),
                     [&](const PlayerFriend& each) { return each.id == player.account.id; })) {
        refuse(Reason::NotFriend);
        return;
    }
    auto* target = SignedIn(listed->id);
    if (target == nullptr && neighbours_ != nullptr && player.state == Player::State::Lobby &&
        !held_.contains(player.account.id) && neighbours_->KeptElsewhere(listed->id)) {
        // The friend is on another loop: the challenger goes there, where both can meet.
        std::string line(bf::ProtocolWords::Challenge);
        // The line is put together again from its fields, to be handled by the other coordinator
        // as if it had just arrived there.
        for (std::size_t i = 1; i < fields.size(); ++i) {
            line.append(" ").append(fields[i]);
        }
        const auto id = player.id;
        // Set before the player travels, so that the repeated line is not charged to the limit a
        // second time.
        player.challengeMoved = true;
        // A player can go only from the lobby and without a held seat, as tested above: a place in
        // the queue or a match would be left behind here.
        auto traveller = Traveller(TakePlayer(id));
        Log("connection " + std::to_string(id) + ": taken to its friend's loop with its challenge");
        neighbours_->SendToKeeper(std::move(traveller), listed->id, std::move(line));
        return;
    }
    if (target == nullptr) {
        refuse(Reason::Offline);
        return;
    }
    // A friend who is searching can still be challenged; one in a match or in another challenge
    // cannot.
    if (target->state == Player::State::Playing || challenges_.Involved(target->account.id) || draining_) {
        refuse(Reason::Busy);
        return;
    }
    const auto seconds =
        std::to_string(std::chrono::ceil<std::chrono::seconds>(options_.challengeLifetime).count());
    // Both names are stored with the challenge, so that the messages that end it can be written
    // when one side has gone.
    challenges_.Open({player.account.id, target->account.id, player.account.username,
                      target->account.username, now + options_.challengeLifetime});
    transport_.Send(target->id, bf::ChallengeCodec::Encode(bf::ProtocolWords::Challenged,
                                                           player.account.username, seconds));
    transport_.Send(player.id, bf::ChallengeCodec::Encode(bf::ProtocolWords::ChallengeSent, name, seconds));
    Log("account " + std::to_string(player.account.id) + " challenges account " +
        std::to_string(target->account.id));
}

// Ends an open challenge by starting the match or by telling the challenger why there is none. The
// name in the line is that of the challenger.
void GameCoordinator::AnswerChallenge(Player& player, bool accept,
                                      const std::vector<std::string_view>& fields, GameTime now) {
    std::string name;
    try {
        name = bf::ChallengeCodec::DecodeName({fields.begin() + 1, fields.end()});
    } catch (const std::invalid_argument&) {
        Log("connection " + std::to_string(player.id) + ": malformed challenge answer ignored");
        return;
    }
    // Taken out whatever the answer is, so a second answer finds nothing.
    auto challenge = challenges_.TakeAnswered(player.account.id, name);
    auto* challenger = challenge ? SignedIn(challenge->challenger) : nullptr;
    if (challenger == nullptr) {
        // Too late (it ran out or was withdrawn): the box that still shows it is closed.
        transport_.Send(player.id, bf::ChallengeCodec::Encode(bf::ProtocolWords::ChallengeClosed, name));
        return;
    }
    if (!accept || draining_ || challenger->state == Player::State::Playing) {
        transport_.Send(challenger->id,
                        bf::ChallengeCodec::Refusal(challenge->targetName,
                                                    accept ? bf::ChallengeCodec::Reason::Busy
                                                           : bf::ChallengeCodec::Reason::Declined));
        // A player who accepted in vain has to be told that nothing follows; one who declined gets
        // no reply.
        if (accept) {
            transport_.Send(player.id, bf::ChallengeCodec::Encode(bf::ProtocolWords::ChallengeClosed, name));
        }
        return;
    }
    for (auto* each : {challenger, &player}) {
        if (each->state == Player::State::Queued) {
            queue_.Remove(each->id);
        }
    }
    Log("account " + std::to_string(player.account.id) + " accepts the challenge of account " +
        std::to_string(challenger->account.id));
    // The challenger takes seat 0.
    StartMatch(challenger->id, player.id, now);
}

// Ends the challenge an account is part of, if there is one, because the account went offline or
// started a match.
void GameCoordinator::CloseChallengeOf(std::int64_t account, bf::ChallengeCodec::Reason reason) {
    const auto challenge = challenges_.TakeInvolving(account);
    if (!challenge) {
        return;
    }
    // A connection that is closing is no longer signed in, so only the side still there hears of it.
    if (auto* target = SignedIn(challenge->target)) {
        transport_.Send(target->id, bf::ChallengeCodec::Encode(bf::ProtocolWords::ChallengeClosed,
                                                               challenge->challengerName));
    }
    // The reason goes to the challenger only when it is the other side that ended the challenge.
    if (auto* challenger = SignedIn(challenge->challenger);
        challenger != nullptr && challenge->challenger != account) {
        transport_.Send(challenger->id, bf::ChallengeCodec::Refusal(challenge->targetName, reason));
    }
}

// TakeExpired also removes what it returns, so both sides are told once. Whoever is no longer
// signed in is passed over.
void GameCoordinator::ExpireChallenges(GameTime now) {
    for (const auto& challenge : challenges_.TakeExpired(now)) {
        if (auto* target = SignedIn(challenge.target)) {
            transport_.Send(target->id, bf::ChallengeCodec::Encode(bf::ProtocolWords::ChallengeClosed,
                                                                   challenge.challengerName));
        }
        if (auto* challenger = SignedIn(challenge.challenger)) {
            transport_.Send(challenger->id, bf::ChallengeCodec::Refusal(
                                                challenge.targetName, bf::ChallengeCodec::Reason::TimedOut));
        }
    }
}

} // namespace bfs
