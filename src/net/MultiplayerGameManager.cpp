#include "net/MultiplayerGameManager.h"

#include "account/Services.h"
#include "common/Boat.h"
#include "common/ChallengeCodec.h"
#include "common/FleetCodec.h"
#include "common/FormUrlCodec.h"
#include "common/ProtocolFields.h"
#include "common/ProtocolWords.h"
#include "common/ShotResultCodec.h"
#include "net/NetworkClient.h"
#include "platform/Configuration.h"
#include "platform/DeviceInfo.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/SettingsStore.h"
#include "sound/SoundManager.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <stdexcept>

namespace bf {

namespace {

const std::string& Field(const NetworkEventArgsBase& line, std::size_t index) {
    const auto& fields = line.arguments();
    if (index >= fields.size()) {
        throw std::invalid_argument(std::string(line.Command()) + " has no field " + std::to_string(index));
    }
    return fields[index];
}

// Whether a sunk ship the server reveals lies wholly on the board. A size outside the fleet's has
// no ship to show and is left to the match controller, which still counts the sinking.
bool RevealedShipOnBoard(int size, int x, int y, bool isHorizontal) {
    constexpr int BoardSize = 10;
    if (size < 2 || size > 5) {
        return true;
    }
    if (x < 0 || y < 0) {
        return false;
    }
    const int lastX = isHorizontal ? x + size - 1 : x;
    const int lastY = isHorizontal ? y : y + size - 1;
    return lastX < BoardSize && lastY < BoardSize;
}

// The oldest entry of a queue that the reader thread fills, taken under the queue's lock.
template <typename Entry> std::optional<Entry> TakeOldest(std::mutex& mutex, std::deque<Entry>& queue) {
    std::lock_guard lock(mutex);
    if (queue.empty()) {
        return std::nullopt;
    }
    auto entry = std::move(queue.front());
    queue.pop_front();
    return entry;
}

} // namespace

MultiplayerGameManager::MultiplayerGameManager() = default;

// One connection attempt, shared by the worker thread that makes it and the routine that waits.
struct MultiplayerGameManager::PendingConnection {
    // Readable once the attempt is abandoned, which ends the connect's waits at once.
    const int abandonFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    std::mutex mutex;
    bool done = false;      // the attempt has succeeded or failed
    bool abandoned = false; // the waiting routine has ended; a late connection is closed
    bool finished = false;  // the worker has nothing left to do and can be joined
    std::unique_ptr<NetworkClient> client;
    std::exception_ptr error;

    // The worker thread's body.
    void Make(const NetworkClient::Options& options, Log& log) {
        std::unique_ptr<NetworkClient> made;
        std::exception_ptr failure;
        try {
            made = std::make_unique<NetworkClient>(options, log);
        } catch (...) {
            failure = std::current_exception();
        }
        std::unique_lock lock(mutex);
        if (!abandoned) {
            client = std::move(made);
            error = failure;
            done = true;
        }
        finished = true;
        lock.unlock();
        // An abandoned connection is closed here, without a notice; it never sent a line.
        made.reset();
    }

    bool Done() {
        std::lock_guard lock(mutex);
        return done;
    }

    // The connection made, or the attempt's failure thrown.
    std::unique_ptr<NetworkClient> Take() {
        std::lock_guard lock(mutex);
        if (error) {
            std::rethrow_exception(error);
        }
        return std::move(client);
    }

    void Abandon() {
        std::unique_ptr<NetworkClient> late;
        {
            std::lock_guard lock(mutex);
            abandoned = true;
            late = std::move(client);
        }
        if (abandonFd >= 0) {
            const std::uint64_t one = 1;
            [[maybe_unused]] const auto written = ::write(abandonFd, &one, sizeof one);
        }
        // A connection that stood but was not taken is closed here, outside the lock.
    }

    PendingConnection() = default;
    PendingConnection(const PendingConnection&) = delete;
    PendingConnection& operator=(const PendingConnection&) = delete;
    ~PendingConnection() {
        if (abandonFd >= 0) {
            ::close(abandonFd);
        }
    }
};

// The client's destructor closes its connection without a notice and joins its reader, which must
// not be left waiting for room in the queue.
MultiplayerGameManager::~MultiplayerGameManager() {
    CloseClient();
    client.reset();
    // An attempt still connecting is told to give up, so closing the program never waits for the
    // connect time limit.
    for (auto& connector : connectors_) {
        connector.first->Abandon();
    }
    JoinConnectors(true);
}

void MultiplayerGameManager::JoinConnectors(bool all) {
    std::erase_if(connectors_, [all](auto& entry) {
        bool finished = all;
        if (!finished) {
            std::lock_guard lock(entry.first->mutex);
            finished = entry.first->finished;
        }
        if (finished) {
            entry.second.join();
        }
        return finished;
    });
}

void MultiplayerGameManager::CloseClient() {
    if (!client) {
        return;
    }
    client->Disconnect();
    // Taking the lock orders the flag's setting before a waiting reader's next test of it.
    { std::lock_guard lock(queueMutex_); }
    queueRoom_.notify_all();
}

void MultiplayerGameManager::Enqueue(const NetworkClient& from, const NetworkEventArgsBase& line) {
    std::unique_lock lock(queueMutex_);
    // An empty queue takes any line, so that one longer than the byte limit still gets through.
    queueRoom_.wait(lock, [&] {
        return from.Disconnecting() || _executeOnMainThreadQueue.empty() ||
               (_executeOnMainThreadQueue.size() < queueLineLimit_ && queuedBytes_ < queueByteLimit_);
    });
    if (from.Disconnecting()) {
        return; // closed on purpose: nothing of it is handled any more
    }
    AppendLine(line);
}

void MultiplayerGameManager::AppendLine(const NetworkEventArgsBase& line) {
    _executeOnMainThreadQueue.push_back(line);
    queuedBytes_ += line.Line().size();
}

std::size_t MultiplayerGameManager::WaitingLineCount() {
    std::lock_guard lock(queueMutex_);
    return _executeOnMainThreadQueue.size();
}

std::optional<NetworkEventArgsBase> MultiplayerGameManager::TakeLine() {
    std::lock_guard lock(queueMutex_);
    if (_executeOnMainThreadQueue.empty()) {
        return std::nullopt;
    }
    auto line = std::move(_executeOnMainThreadQueue.front());
    _executeOnMainThreadQueue.pop_front();
    queuedBytes_ -= line.Line().size();
    queueRoom_.notify_one();
    return line;
}

NetworkClient* MultiplayerGameManager::Client() const {
    return client.get();
}

void MultiplayerGameManager::Connect() {
    Adopt(std::make_unique<NetworkClient>(
        NetworkClient::Options::FromConfiguration(GetPlatform().configuration, GetLog()), GetLog()));
}

std::shared_ptr<MultiplayerGameManager::PendingConnection> MultiplayerGameManager::StartAttempt() {
    JoinConnectors(false);
    auto pending = std::make_shared<PendingConnection>();
    // The configuration is read here, on the main thread; the worker gets its own copy.
    auto options = NetworkClient::Options::FromConfiguration(GetPlatform().configuration, GetLog());
    options.abandonFd = pending->abandonFd;
    Log& log = GetLog();
    connectors_.emplace_back(
        pending, std::thread([pending, options = std::move(options), &log] { pending->Make(options, log); }));
    return pending;
}

Routine<> MultiplayerGameManager::ConnectInBackground() {
    // A search takes over from a look for a held match, from the lobby's connection, and from the
    // quiet attempts to give up a lost match's seat: its own connection does that.
    if (lookout_) {
        lookout_->Abandon();
        lookout_.reset();
    }
    if (reconnect_ && reconnect_->quiet) {
        if (reconnect_->pending) {
            reconnect_->pending->Abandon();
        }
        reconnect_.reset();
    }
    lookoutConnected_ = false;
    if (presence_) {
        presence_->Abandon();
        presence_.reset();
    }
    auto pending = StartAttempt();
    // Ending this routine before the connection is taken (by stopping it, or by a failure below)
    // abandons the attempt.
    struct AbandonOnExit {
        std::shared_ptr<PendingConnection> pending;
        ~AbandonOnExit() { pending->Abandon(); }
    } abandonOnExit{pending};
    // A plain pointer: the frame keeps the attempt alive, and g++ 12 mishandles a temporary with a
    // destructor inside a co_await expression.
    PendingConnection* attempt = pending.get();
    co_await WaitUntil{[attempt] { return attempt->Done(); }};
    Adopt(pending->Take());
}

void MultiplayerGameManager::Adopt(std::unique_ptr<NetworkClient> fresh) {
    auto& platform = GetPlatform();
    {
        std::lock_guard lock(queueMutex_);
        queueLineLimit_ = static_cast<std::size_t>(platform.configuration.GetCount(
            Configuration::ServerQueueLines, DefaultQueueLines, 1, 1'000'000'000, GetLog()));
        queueByteLimit_ = static_cast<std::size_t>(platform.configuration.GetCount(
            Configuration::ServerQueueBytes, DefaultQueueBytes, 1, 1LL << 40, GetLog()));
    }
    reconnectSeconds = platform.configuration.GetSeconds(Configuration::ServerReconnectSeconds,
                                                         DefaultReconnectSeconds, GetLog());
    fresh->OnServerCommandReceived.Subscribe(
        [this](NetworkClient& from, const NetworkEventArgsBase& line) { Enqueue(from, line); });
    fresh->OnDisconnect.Subscribe(
        [this](NetworkClient&, const NetworkEventArgsDisconnect& notice) { ClientOnOnDisconnect(notice); });
    // A connection made in the background can be lost before it is taken here (the server gone right
    // after the handshake): its notice went to no one, and without one the lobby would search on a
    // dead connection for ever. A loss noticed both ways is told twice, which its receivers take.
    if (fresh->Lost()) {
        ClientOnOnDisconnect(NetworkEventArgsDisconnect{std::string(NetworkClient::ConnectionLostMessage)});
    }
    // A connection left open from an earlier search would keep feeding its lines into this
    // session's queues: replacing it destroys it, which closes it without a notice.
    CloseClient();
    client = std::move(fresh);
    phase_.Reset();
    gaveUp_ = false;
    giveUpSent_ = false;
    quietConnection_ = false;
    idleConnected_ = false;

    const std::string email = services && services->email ? *services->email : "";
    const std::string session = services && services->sessionString ? *services->sessionString : "";
    const std::string version = platform.configuration.ApplicationVersion();
    const std::string platformWord(platform.device.isAndroid ? ProtocolWords::PlatformAndroid
                                                             : ProtocolWords::PlatformOther);
    Send(std::string(ProtocolWords::Auth) + " " + email + " " + session + " " + version + " " + platformWord);
    if (giveUpBy_ && Now() < *giveUpBy_) {
        // A match given up while its connection was lost: the seat, given back at AUTH, is given up.
        Send(std::string(ProtocolWords::GiveUp));
        giveUpSent_ = true;
    }
}

void MultiplayerGameManager::ClientOnOnServerCommandReceived(const NetworkEventArgsBase& line) {
    std::lock_guard lock(queueMutex_);
    AppendLine(line);
}

void MultiplayerGameManager::ClientOnOnDisconnect(const NetworkEventArgsDisconnect& notice) {
    std::lock_guard lock(noticeMutex_);
    _executeOnMainThreadQueue2.push_back(notice);
}

void MultiplayerGameManager::FindMatch() {
    Send(std::string(ProtocolWords::FindMatch));
}

void MultiplayerGameManager::PlaceShips(const std::vector<std::shared_ptr<Boat>>& boats) {
    std::vector<Boat> ships;
    for (const auto& boat : boats) {
        ships.push_back(*boat);
    }
    Send(std::string(ProtocolWords::PlaceShips) + " " + FleetCodec::Encode(ships));
}

void MultiplayerGameManager::SendChatMessage(const std::string& message) {
    Send(std::string(ProtocolWords::Chat) + " " + FormUrlCodec::Encode(message));
}

void MultiplayerGameManager::Shoot(int x, int y) {
    Send(std::string(ProtocolWords::Shoot) + " " + std::to_string(x) + " " + std::to_string(y));
}

void MultiplayerGameManager::GiveUp() {
    if (reconnect_) {
        if (reconnect_->quiet) {
            return;
        }
        // Nothing is left to show of the match; the attempts go on unseen until one connection
        // gives the seat up, or the window ends (when the server ends the match itself).
        GetLog().Write("The match was given up while reconnecting: its seat is given up once connected");
        giveUpBy_ = reconnect_->deadline;
        reconnect_->quiet = true;
        MarkMatchRunning(false);
        if (!reconnect_->awaitingAnswer) {
            phase_.Reset(); // the lost connection's match; a new connection reads its own
        } else {
            // Connected and signed in already: the seat, if held, was given back at AUTH.
            Send(std::string(ProtocolWords::GiveUp));
            giveUpSent_ = true;
            quietConnection_ = true;
        }
        return;
    }
    gaveUp_ = true; // the match is over for the user: a loss now is not worth taking back
    Send(std::string(ProtocolWords::GiveUp));
}

void MultiplayerGameManager::EndGiveUpAfterLoss() {
    giveUpBy_.reset();
    giveUpSent_ = false;
    if (std::exchange(quietConnection_, false)) {
        Disconnect();
    }
}

void MultiplayerGameManager::Ring() {
    Send(std::string(ProtocolWords::Ring));
}

void MultiplayerGameManager::CancelFindMatch() {
    Send(std::string(ProtocolWords::CancelMatchmaking));
}

bool MultiplayerGameManager::Connected() const {
    return client && !client->Disconnecting() && !client->Lost();
}

bool MultiplayerGameManager::Challenge(const std::string& name) {
    if (!Connected()) {
        return false;
    }
    Send(ChallengeCodec::Encode(ProtocolWords::Challenge, name));
    return true;
}

bool MultiplayerGameManager::AnswerChallenge(const std::string& name, bool accept) {
    if (!Connected()) {
        return false;
    }
    Send(ChallengeCodec::Encode(accept ? ProtocolWords::AcceptChallenge : ProtocolWords::DeclineChallenge,
                                name));
    return true;
}

void MultiplayerGameManager::StayReachable() {
    if (GetPlatform().configuration.GetString(Configuration::ServerLobbyConnection) == "false" ||
        services == nullptr || !services->sessionString || services->sessionString->empty() ||
        *services->sessionString == refusedSession_) {
        return;
    }
    if (Connected() || presence_ || lookout_ || reconnect_ || InMatch()) {
        return;
    }
    presence_ = StartAttempt();
}

void MultiplayerGameManager::StepPresence() {
    if (!presence_ || !presence_->Done()) {
        return;
    }
    auto pending = std::move(presence_);
    try {
        Adopt(pending->Take());
        idleConnected_ = true;
    } catch (const std::exception& error) {
        // Nothing to show: friends cannot challenge the user until the lobby shows again.
        GetLog().Write(std::string("The lobby stays off the game server: ") + error.what());
    }
}

void MultiplayerGameManager::Disconnect() {
    CloseClient();
    // Leaving a match on purpose (giving up, the lost-connection box) ends it for good.
    if (InMatch()) {
        MarkMatchRunning(false);
    }
    phase_.Reset();
    if (reconnect_ && reconnect_->pending) {
        reconnect_->pending->Abandon();
    }
    reconnect_.reset();
    if (lookout_) {
        lookout_->Abandon();
        lookout_.reset();
    }
    lookoutConnected_ = false;
    if (presence_) {
        presence_->Abandon();
        presence_.reset();
    }
    idleConnected_ = false;
    resume_.reset();
    // What the closed connection left queued (its last lines, the notice of its loss) belongs to a
    // connection given up: none of it may reach the next search or match.
    {
        std::lock_guard lock(queueMutex_);
        _executeOnMainThreadQueue.clear();
        queuedBytes_ = 0;
    }
    queueRoom_.notify_all();
    std::lock_guard lock(noticeMutex_);
    _executeOnMainThreadQueue2.clear();
}

double MultiplayerGameManager::ReconnectDelay(int attempt) {
    constexpr double delays[] = {0.5, 1, 2, 4};
    return delays[std::clamp(attempt, 0, 3)];
}

double MultiplayerGameManager::ReconnectSecondsLeft() const {
    return reconnect_ ? std::max(0.0, reconnect_->deadline - Now()) : 0.0;
}

bool MultiplayerGameManager::InMatch() const {
    const auto phase = phase_.Current();
    return phase == MatchPhase::Phase::Placing || phase == MatchPhase::Phase::FleetFixed ||
           phase == MatchPhase::Phase::Shooting || phase == MatchPhase::Phase::Resuming;
}

void MultiplayerGameManager::StartReconnecting() {
    GetLog().Write("The connection to the game server was lost during the match: reconnecting");
    Reconnect state;
    state.deadline = Now() + reconnectSeconds;
    state.nextAttempt = Now() + ReconnectDelay(0);
    reconnect_ = std::move(state);
}

void MultiplayerGameManager::StepReconnect() {
    auto& state = *reconnect_;
    const double now = Now();
    if (now >= state.deadline) {
        GiveUpReconnecting();
        return;
    }
    if (state.pending && state.pending->Done()) {
        auto pending = std::move(state.pending);
        try {
            Adopt(pending->Take());
            // A seat held for this account is given back at AUTH; this asks in case none is.
            Send(std::string(ProtocolWords::ResumeMatch));
            state.awaitingAnswer = true;
            quietConnection_ = state.quiet;
            GetLog().Write("Reconnected to the game server; waiting for the match");
        } catch (const std::exception& error) {
            GetLog().Write(std::string("Reconnecting failed: ") + error.what());
            state.nextAttempt = now + ReconnectDelay(++state.failures);
        }
    } else if (!state.pending && !state.awaitingAnswer && now >= state.nextAttempt) {
        state.pending = StartAttempt();
    }
    if (gamePlayController && !state.quiet) {
        gamePlayController->onReconnecting(static_cast<int>(std::ceil(ReconnectSecondsLeft() - 1e-6)));
    }
}

void MultiplayerGameManager::GiveUpReconnecting() {
    const bool quiet = reconnect_ && reconnect_->quiet;
    GetLog().Write(quiet ? "The given-up match has no seat left to give up"
                         : "The match could not be taken back");
    if (reconnect_ && reconnect_->pending) {
        reconnect_->pending->Abandon();
    }
    reconnect_.reset();
    resume_.reset();
    CloseClient();
    phase_.Reset();
    MarkMatchRunning(false);
    giveUpBy_.reset();
    giveUpSent_ = false;
    quietConnection_ = false;
    if (quiet) {
        return; // the user left the match already
    }
    if (gamePlayController) {
        gamePlayController->onDisconnect(std::string(NetworkClient::ConnectionLostMessage));
    }
}

void MultiplayerGameManager::MarkMatchRunning(bool running) {
    auto& settings = GetPlatform().settings;
    if (running) {
        settings.SetInt(MatchRunningSetting, 1);
    } else if (settings.HasKey(MatchRunningSetting)) {
        settings.DeleteKey(MatchRunningSetting);
    } else {
        return;
    }
    settings.Save();
}

void MultiplayerGameManager::LookForHeldMatch() {
    if (!GetPlatform().settings.HasKey(MatchRunningSetting) || lookout_ || reconnect_ ||
        (client && !client->Disconnecting() && !client->Lost())) {
        return; // connected or connecting already: the server tells that connection
    }
    lookout_ = StartAttempt();
}

void MultiplayerGameManager::StepLookout() {
    if (!lookout_ || !lookout_->Done()) {
        return;
    }
    auto pending = std::move(lookout_);
    try {
        Adopt(pending->Take());
        Send(std::string(ProtocolWords::ResumeMatch));
        lookoutConnected_ = true;
    } catch (const std::exception& error) {
        // Nothing to show: the lobby works as before, and a search connects on its own.
        GetLog().Write(std::string("No look for a held match: ") + error.what());
    }
}

void MultiplayerGameManager::HandleResumeLine(const NetworkEventArgsBase& line) {
    const auto command = line.Command();
    if (command == ProtocolWords::OpponentAway) {
        if (gamePlayController) {
            gamePlayController->onOpponentAway(ProtocolFields::ParseInt(Field(line, 0)));
        }
    } else if (command == ProtocolWords::OpponentBack) {
        if (gamePlayController) {
            gamePlayController->onOpponentBack();
        }
    } else if (command == ProtocolWords::MatchResume) {
        resume_ = MatchResumeCodec::DecodeStart(line.arguments());
    } else if (command == ProtocolWords::ResumeFleet) {
        MatchResumeCodec::DecodeFleet(line.arguments(), *resume_);
    } else if (command == ProtocolWords::ResumeShot) {
        MatchResumeCodec::DecodeShot(line.arguments(), *resume_);
        // The shots are put on the boards at the end: one that cannot lie there is refused now.
        const auto& shot = resume_->shots.back().result;
        if (shot.posX < 0 || shot.posX > 9 || shot.posY < 0 || shot.posY > 9 ||
            (shot.revealShip && !RevealedShipOnBoard(shot.revealShipType, shot.revealShipX, shot.revealShipY,
                                                     shot.isHorizontal))) {
            resume_->shots.pop_back();
            throw std::invalid_argument("a resumed shot does not lie on the board");
        }
    } else if (command == ProtocolWords::ResumeEnd) {
        const auto state = std::move(*resume_);
        resume_.reset();
        phase_.ResumeAt(state.phase == MatchResumeState::Phase::Shooting ? MatchPhase::Phase::Shooting
                        : state.fleet                                    ? MatchPhase::Phase::FleetFixed
                                                                         : MatchPhase::Phase::Placing);
        if (giveUpSent_) {
            // The seat came back only to be given up ("GIVE_UP" followed "AUTH"): its result follows.
            GetLog().Write("The given-up match's seat was taken back to give it up");
            return;
        }
        reconnect_.reset();
        lookoutConnected_ = false;
        Opponent.emplace(state.opponentName, state.opponentAvatar, state.opponentPoints);
        MarkMatchRunning(true);
        GetLog().Write("The match was taken back");
        if (gamePlayController) {
            gamePlayController->onMatchResumed(state);
        }
    } else if (command == ProtocolWords::NoMatchHeld) {
        if (reconnect_) {
            GiveUpReconnecting();
        } else if (lookoutConnected_) {
            lookoutConnected_ = false;
            MarkMatchRunning(false);
            CloseClient();
            // The lobby that looked stays reachable for friends' challenges.
            StayReachable();
        }
    }
}

void MultiplayerGameManager::Send(const std::string& line) {
    if (client) {
        client->SendMessage(line); // queued: the frame never waits for the network
    }
}

void MultiplayerGameManager::Update() {
    while (auto notice = TakeOldest(noticeMutex_, _executeOnMainThreadQueue2)) {
        if (reconnect_) {
            // The connection made while reconnecting is gone too: the next attempt follows.
            if (reconnect_->awaitingAnswer) {
                reconnect_->awaitingAnswer = false;
                reconnect_->nextAttempt = Now() + ReconnectDelay(++reconnect_->failures);
            }
            continue;
        }
        if (lookoutConnected_) {
            lookoutConnected_ = false; // the look's own connection: nothing was shown
            continue;
        }
        if (idleConnected_) {
            idleConnected_ = false; // the lobby's connection: nothing was shown
            continue;
        }
        if (InMatch() && !gaveUp_ && reconnectSeconds > 0 && services != nullptr && services->sessionString) {
            StartReconnecting();
            continue;
        }
        if (gamePlayController) {
            gamePlayController->onDisconnect(notice->Message);
        }
    }
    if (reconnect_) {
        StepReconnect();
    }
    StepLookout();
    StepPresence();
    // Lines that arrive while this runs are handled in the same pass, up to the queue's limit: a
    // server that never stops sending cannot keep one frame going for ever.
    for (std::size_t handled = 0; handled < queueLineLimit_; ++handled) {
        auto line = TakeLine();
        if (!line) {
            break;
        }
        std::string entry = "COMMAND ";
        entry.append(line->Command()).append(" ").append(line->argsString());
        GetLog().Write(entry);
        try {
            Dispatch(*line);
        } catch (const std::exception& error) {
            // The line is dropped (malformed, or refused by its receiver); what waits behind it is
            // handled next frame.
            std::string entry = "Dropped a malformed ";
            entry.append(line->Command()).append(" line: ").append(error.what());
            GetLog().Write(entry);
            return;
        }
    }
}

void MultiplayerGameManager::Dispatch(const NetworkEventArgsBase& line) {
    const auto command = line.Command();
    if (!phase_.Fits(command)) {
        // Only the word: the fields of a line out of place are not worth a log line each.
        GetLog().Write("Ignored a " + std::string(command) + " line out of the match's order");
        return;
    }
    const bool givenUpResult = command == ProtocolWords::GameResult && giveUpSent_;
    Handle(line);
    phase_.Took(command);
    if (givenUpResult) {
        // The result of a match given up after its connection was lost, on a connection that may
        // be a search's: that search goes on.
        phase_.Reset();
        EndGiveUpAfterLoss();
    }
}

void MultiplayerGameManager::Handle(const NetworkEventArgsBase& line) {
    const auto command = line.Command();
    if (command == ProtocolWords::MatchFound) {
        // A search's connection that was to give up a lost match's seat found none held.
        giveUpBy_.reset();
        giveUpSent_ = false;
        Opponent.emplace(FormUrlCodec::Decode(Field(line, 0)), ProtocolFields::ParseInt(Field(line, 1)),
                         ProtocolFields::ParseInt(Field(line, 2)));
        MarkMatchRunning(true);
        // A challenge accepted: the lobby's connection, or the last match's, carries this match.
        idleConnected_ = false;
        gaveUp_ = false;
        if (challenges) {
            challenges->onMatchStarting();
        }
        if (phase_.Current() == MatchPhase::Phase::Over && gamePlayController) {
            gamePlayController->onNewMatchAfterResult();
        }
        if (loggedIncontroller) {
            loggedIncontroller->onMatchFound(line.arguments());
        }
    } else if (command == ProtocolWords::GameResult) {
        reconnect_.reset(); // a result sent just before the loss ends the match as usual
        MarkMatchRunning(false);
        const bool youWin = ProtocolFields::ParseBool(Field(line, 0));
        const int myOld = ProtocolFields::ParseInt(Field(line, 1));
        const int myNew = ProtocolFields::ParseInt(Field(line, 2));
        const int opponentOld = ProtocolFields::ParseInt(Field(line, 3));
        const int opponentNew = ProtocolFields::ParseInt(Field(line, 4));
        if (gamePlayController) {
            if (line.arguments().size() > 5) {
                gamePlayController->onMatchEndReason(line.arguments()[5]);
            }
            gamePlayController->onGameResult(youWin, myOld, myNew, opponentOld, opponentNew);
        }
    } else if (command == ProtocolWords::OpponentShotResult) {
        HandleShotResult(line, false);
    } else if (command == ProtocolWords::MyShotResult) {
        GetLog().Write(std::string(line.argsString()));
        HandleShotResult(line, true);
    } else if (command == ProtocolWords::ShootingStarts) {
        if (gamePlayController) {
            gamePlayController->StartShooting(line.argsString() == ProtocolWords::YouFirst);
        }
    } else if (command == ProtocolWords::Chat) {
        HandleChat(line.argsString());
    } else if (command == ProtocolWords::UpgradeNeeded) {
        const auto url = FormUrlCodec::Decode(Field(line, 0));
        if (loggedIncontroller) {
            loggedIncontroller->onUpgradeNeeded(url);
        }
    } else if (command == ProtocolWords::SessionExpired) {
        if (services != nullptr && services->sessionString) {
            refusedSession_ = *services->sessionString;
        }
        reconnect_.reset();
        lookoutConnected_ = false;
        if (loggedIncontroller) {
            loggedIncontroller->onSessionExpired();
        }
    } else if (command == ProtocolWords::ShipsPlaced) {
        if (gamePlayController) {
            gamePlayController->onShipsPlaced(line.arguments());
        }
    } else if (command == ProtocolWords::Ring) {
        if (gamePlayController) {
            gamePlayController->onRing();
        } else if (auto* sound = SoundManager::GetInstance(GetScene())) {
            sound->PlayOneTimeSoundEffect("ring", false, false);
        }
    } else if (command == ProtocolWords::Challenged || command == ProtocolWords::ChallengeClosed ||
               command == ProtocolWords::ChallengeSent || command == ProtocolWords::ChallengeRefused) {
        HandleChallengeLine(line);
    } else {
        HandleResumeLine(line);
    }
}

void MultiplayerGameManager::HandleChallengeLine(const NetworkEventArgsBase& line) {
    const std::vector<std::string_view> fields(line.arguments().begin(), line.arguments().end());
    const auto name = ChallengeCodec::DecodeName(fields);
    const auto command = line.Command();
    if (!challenges) {
        return;
    }
    if (command == ProtocolWords::Challenged) {
        challenges->onChallenged(name, ChallengeCodec::DecodeSeconds(fields));
    } else if (command == ProtocolWords::ChallengeClosed) {
        challenges->onChallengeClosed(name);
    } else if (command == ProtocolWords::ChallengeSent) {
        challenges->onChallengeSent(name, ChallengeCodec::DecodeSeconds(fields));
    } else {
        challenges->onChallengeRefused(name, ChallengeCodec::DecodeReason(fields));
    }
}

void MultiplayerGameManager::HandleShotResult(const NetworkEventArgsBase& line, bool mine) {
    const auto shot = ShotResultCodec::Decode(line.arguments());
    if (shot.revealShip &&
        !RevealedShipOnBoard(shot.revealShipType, shot.revealShipX, shot.revealShipY, shot.isHorizontal)) {
        throw std::invalid_argument("the revealed ship of size " + std::to_string(shot.revealShipType) +
                                    " at " + std::to_string(shot.revealShipX) + "," +
                                    std::to_string(shot.revealShipY) + " does not lie on the board");
    }
    if (!gamePlayController) {
        return;
    }
    if (mine) {
        gamePlayController->onMyShotResult(shot.hitAnything, shot.posX, shot.posY, shot.revealShip,
                                           shot.revealShipType, shot.revealShipX, shot.revealShipY,
                                           shot.isHorizontal);
    } else {
        gamePlayController->opponentShotResult(shot.hitAnything, shot.posX, shot.posY, shot.revealShip,
                                               shot.revealShipType, shot.revealShipX, shot.revealShipY,
                                               shot.isHorizontal);
    }
}

void MultiplayerGameManager::HandleChat(std::string_view argsString) {
    const auto colon = argsString.find(':');
    const std::string sender(colon == std::string_view::npos ? argsString : argsString.substr(0, colon));
    const std::string message =
        FormUrlCodec::Decode(colon == std::string_view::npos ? argsString : argsString.substr(colon + 1));
    GetLog().Write("Received chat message from " + sender + ": " + message);
    if (chat) {
        chat->onNewMessage(message);
    }
}

void MultiplayerGameManager::OnDestroyed() {
    CloseClient();
}

} // namespace bf
