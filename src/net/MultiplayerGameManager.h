#pragma once

#include "common/MatchResumeCodec.h"
#include "net/ChallengeEvents.h"
#include "net/ChatEvents.h"
#include "net/LobbyEvents.h"
#include "net/MatchEvents.h"
#include "net/MatchPhase.h"
#include "net/NetworkEventArgsBase.h"
#include "net/NetworkEventArgsDisconnect.h"
#include "net/OpponentModel.h"
#include "platform/Component.h"
#include "platform/Routine.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace bf {

struct Boat;
class NetworkClient;
class Services;

// The game-server session of the signed-in user: opens and authenticates the connection, turns the
// user's actions into protocol lines, and once per frame hands the lines and disconnect notices that
// the reader thread queued to the lobby, the match, the chat and the sound manager.
class MultiplayerGameManager : public Component {
public:
    MultiplayerGameManager();
    ~MultiplayerGameManager() override;

    // Source of the user's e-mail address and session string; set up by the scene.
    Services* services = nullptr;
    // Receivers of the server's lines; set up by the scene.
    LobbyEvents* loggedIncontroller = nullptr;
    MatchEvents* gamePlayController = nullptr;
    ChatEvents* chat = nullptr;
    ChallengeEvents* challenges = nullptr;
    // The opponent of the match last found.
    std::optional<OpponentModel> Opponent;

    // Connects to the configured game server (blocking until TLS stands, bounded by the connect
    // time limit; failures are thrown) and sends "AUTH".
    void Connect();

    // Connect without holding up the frame loop: the connection is made on a worker thread while
    // the routine waits frame by frame; then it becomes the client and "AUTH" is sent, on the main
    // thread, exactly as Connect does. A failure is thrown from the routine as Connect throws it.
    // When the routine is ended before the connection stands (the search was stopped), the attempt
    // is abandoned: a connection that stands later is closed with nothing sent.
    Routine<> ConnectInBackground();

    // How many received lines, and how many of their bytes, may wait for the main thread before the
    // reader thread waits for room: then it reads no more, and TCP holds the server back. No line is
    // ever dropped. Set from server.received_queue_lines and server.received_queue_bytes at each
    // Connect. One frame handles at most QueueLineLimit lines, so a flood cannot stretch a frame.
    static constexpr long long DefaultQueueLines = 4096;
    static constexpr long long DefaultQueueBytes = 4 * 1024 * 1024;
    std::size_t QueueLineLimit() const { return queueLineLimit_; }
    // How many received lines wait for the main thread now.
    std::size_t WaitingLineCount();

    // "FIND_MATCH".
    void FindMatch();
    // "PLACE_SHIPS" with the four ships in list order.
    void PlaceShips(const std::vector<std::shared_ptr<Boat>>& boats);
    // "CHAT " and the form-URL-encoded message.
    void SendChatMessage(const std::string& message);
    // "SHOOT x y".
    void Shoot(int x, int y);
    // "GIVE_UP". While reconnecting (the connection is lost) the match is given up for the user at
    // once: nothing more is shown of it, and the seat is given up on the first connection made
    // within the window, the reconnection's own (made quietly, closed once the server answered) or
    // a search's, with "GIVE_UP" right after "AUTH", so the opponent need not wait out the window.
    void GiveUp();
    // Whether a match given up while reconnecting still waits for a connection to give up its seat.
    bool GivingUpAfterLoss() const { return giveUpBy_.has_value(); }
    // "RING".
    void Ring();
    // "CANCEL_MATCHMAKING".
    void CancelFindMatch();
    // "CHALLENGE" with the friend's name; "ACCEPT_CHALLENGE" or "DECLINE_CHALLENGE" with the
    // challenger's. False when no connection stands to carry it.
    bool Challenge(const std::string& name);
    bool AnswerChallenge(const std::string& name, bool accept);

    // Keeps a signed-in connection open while the user is in the lobby (AUTH and nothing else), so
    // that friends' challenges reach the user; made in the background, once, when no connection
    // stands or is being made. Its loss shows nothing. A search replaces it (Disconnect, then a
    // connection of its own), as a match found on it (a challenge accepted) takes it over. Off when
    // server.lobby_connection is "false".
    void StayReachable();
    // Whether a connection stands now (the lobby's, a search's or a match's).
    bool Connected() const;
    // Closes the connection; no notice follows, and what it left queued (lines, a loss noticed just
    // before) is dropped. The next lines are taken as a new connection's.
    void Disconnect();

    // The current connection, or null.
    NetworkClient* Client() const;

    // How long after a connection lost during placement or shooting the manager tries to take the
    // match back (the game server holds the seat as long by default); 0: the loss is reported at
    // once (a manager never connected). Set from server.reconnect_seconds at each connection.
    static constexpr double DefaultReconnectSeconds = 30;
    double reconnectSeconds = DefaultReconnectSeconds;
    // The pauses before each attempt to reconnect: 0.5 s, 1 s, 2 s, then every 4 s.
    static double ReconnectDelay(int attempt);
    // Whether the manager is reconnecting to take a match back, and the seconds left for it.
    bool Reconnecting() const { return reconnect_.has_value(); }
    double ReconnectSecondsLeft() const;
    // When the client was closed during a match (the setting below is left from it), looks on a
    // connection of its own, made in the background, whether the game server still holds the
    // seat: "MATCH_RESUME" takes the user into the match, "NO_MATCH_HELD" or a failure closes the
    // connection quietly. A search started meanwhile takes over.
    void LookForHeldMatch();
    // The setting kept from the start of a match to its end, so that a restarted client knows to look.
    static constexpr std::string_view MatchRunningSetting = "match_running";

    // Queue a received line, or a disconnect notice, for the dispatch of the next frame: what the
    // client's two events do on the reader thread, where a line first waits for room in the queue.
    // These two never wait, so they are safe from any thread, the main thread too: a scene without a
    // connection (a benchmark, a fuzz target) feeds the dispatch through them.
    void ClientOnOnServerCommandReceived(const NetworkEventArgsBase& line);
    void ClientOnOnDisconnect(const NetworkEventArgsDisconnect& notice);

protected:
    // Hands the waiting disconnect notices, then the waiting lines, to their receivers.
    void Update() override;
    // Closes a connection that is still open, without a notice.
    void OnDestroyed() override;

private:
    struct PendingConnection; // a connection being made on a worker thread

    // Makes the connection the client: handlers, queue limits, then "AUTH".
    void Adopt(std::unique_ptr<NetworkClient> fresh);
    // Joins the worker threads whose attempt has ended; all of them when `all` is set.
    void JoinConnectors(bool all);
    void Send(const std::string& line);
    // Called on the reader thread: waits for room, then appends the line.
    void Enqueue(const NetworkClient& from, const NetworkEventArgsBase& line);
    // Appends a line to the queue; the caller holds queueMutex_.
    void AppendLine(const NetworkEventArgsBase& line);
    // The oldest waiting line, taken under the lock; makes room for a waiting reader.
    std::optional<NetworkEventArgsBase> TakeLine();
    // Disconnects the client, if any, and wakes its reader if it waits for room.
    void CloseClient();
    // Handles one line that fits the match's phase; lines that do not are logged and ignored.
    void Dispatch(const NetworkEventArgsBase& line);
    void Handle(const NetworkEventArgsBase& line);
    void HandleChat(std::string_view argsString);
    void HandleShotResult(const NetworkEventArgsBase& line, bool mine);
    // Keeps or clears MatchRunningSetting.
    void MarkMatchRunning(bool running);
    // The resume lines and the opponent's absence.
    void HandleResumeLine(const NetworkEventArgsBase& line);
    // Whether the current connection's match is in placement or shooting.
    bool InMatch() const;
    // Starts a connection attempt on a worker thread.
    std::shared_ptr<PendingConnection> StartAttempt();
    // A lost connection during a match: try to take the match back.
    void StartReconnecting();
    // One frame of reconnecting: the attempt due, the connection made, or the time up.
    void StepReconnect();
    // Gives the match up for lost: the lost-connection notice reaches the match.
    void GiveUpReconnecting();
    // One frame of looking for a held match.
    void StepLookout();
    // One frame of the lobby's connection being made.
    void StepPresence();
    // "CHALLENGED" and the other challenge lines.
    void HandleChallengeLine(const NetworkEventArgsBase& line);

    // Filled on the reader thread, emptied on the main thread; each under its own lock.
    std::mutex queueMutex_;
    std::condition_variable queueRoom_; // the line queue has room, or a client is disconnecting
    std::deque<NetworkEventArgsBase> _executeOnMainThreadQueue;
    std::size_t queuedBytes_ = 0;
    std::size_t queueLineLimit_ = DefaultQueueLines;
    std::size_t queueByteLimit_ = DefaultQueueBytes;
    std::mutex noticeMutex_;
    std::deque<NetworkEventArgsDisconnect> _executeOnMainThreadQueue2;
    // Declared after the queues: destroyed first, so its reader thread never outlives them.
    std::unique_ptr<NetworkClient> client;
    // The current connection's match, as its lines so far have moved it; main thread only.
    MatchPhase phase_;
    // Reconnecting after a loss mid-match (main thread only): until when, the next attempt, how
    // many failed, the attempt under way, and whether a connection made waits for its answer.
    struct Reconnect {
        double deadline = 0;
        double nextAttempt = 0;
        int failures = 0;
        std::shared_ptr<PendingConnection> pending;
        bool awaitingAnswer = false;
        bool quiet = false; // the match was given up: only its seat is to be given up, unseen
    };
    std::optional<Reconnect> reconnect_;
    // The look for a held match after sign-in: its attempt, then whether its connection is current.
    std::shared_ptr<PendingConnection> lookout_;
    bool lookoutConnected_ = false;
    // The lobby's connection being made, then whether the current connection is the lobby's.
    std::shared_ptr<PendingConnection> presence_;
    bool idleConnected_ = false;
    // The session string the game server last refused: the lobby does not sign in with it again.
    std::string refusedSession_;
    // The resume state being read, from "MATCH_RESUME" to "RESUME_END".
    std::optional<MatchResumeState> resume_;
    // GIVE_UP was sent on the current connection.
    bool gaveUp_ = false;
    // A match given up while reconnecting: until when a connection still gives its seat up; that
    // "GIVE_UP" went with the current connection's "AUTH", whose resume lines are then not shown;
    // and the current connection is the reconnection's own, closed once the server has answered.
    std::optional<double> giveUpBy_;
    bool giveUpSent_ = false;
    bool quietConnection_ = false;
    // Ends the give-up of a lost match: the seat is given up, or nothing is held any more.
    void EndGiveUpAfterLoss();
    // Worker threads of ConnectInBackground, each with its attempt; joined before the manager goes.
    std::vector<std::pair<std::shared_ptr<PendingConnection>, std::thread>> connectors_;
};

} // namespace bf
