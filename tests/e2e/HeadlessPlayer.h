#pragma once

#include "app/GameScene.h"
#include "platform/Screen.h"
#include "platform/headless/HeadlessEngine.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace bf::e2e {

// One whole client (the program's scene on the headless platform) for tests that run it against
// real server processes. Frames are paced on the wall clock, so the client's game time runs about
// as fast as the server's real time.
class HeadlessPlayer {
public:
    // The scene lays itself out for `screen` (a phone's by default; a desktop window's for a test
    // that reads where the desktop program shows things).
    explicit HeadlessPlayer(const Screen& screen = {});
    ~HeadlessPlayer();

    // Points the client at a server: the key = value lines of a client configuration file.
    void UseClientConfig(const std::string& path);

    // Runs frames (about 1 ms of wall time each) until the condition holds; false when `wallSeconds`
    // pass first.
    bool StepUntil(const std::function<bool()>& condition, double wallSeconds = 10);

    void Tap(const GameObject& object) { engine.Tap(object); }

    // Shoots the shooting grid cell by cell on each of the client's turns until the result screen
    // shows; false when it does not within the time.
    bool PlayToTheResult(double wallSeconds = 30);

    // The match's result screen shows.
    bool Finished() const;
    // The shooting grid takes a shot now.
    bool MyTurn() const;
    // Shoots the next cell of `shotOrder` and runs frames until its result arrives (at most 5 s).
    void ShootNext();

    // The cells (X + 10 * Y) this player shoots, in order; at first every cell row by row. The game
    // server drops a connection that sends more than 60 lines at once, so a quick test aims.
    std::vector<int> shotOrder;
    // Starts a new match's shots from the first of `shotOrder`.
    void RestartShots() { nextCell_ = 0; }
    // Whether `shotOrder` has a cell left to shoot.
    bool ShotsLeft() const { return nextCell_ < static_cast<int>(shotOrder.size()); }
    // Takes the next cell of `shotOrder` without shooting it: for a test that fires it its own way.
    int TakeNextCell() { return shotOrder.at(static_cast<std::size_t>(nextCell_++)); }

    // The cells of this player's fleet as the server fixed it.
    std::vector<int> FleetCells() const;

    // Multi-player: opens the login screen, registers an account through the account service, signs
    // in with it and waits for the lobby; false when a step fails.
    bool SignUpAndSignIn(const std::string& username, const std::string& email, const std::string& password);

    // Runs the frames of the account requests under way until they are answered.
    bool SettleRequests(double wallSeconds = 10);

    // How many log lines hold the text.
    std::size_t LogCount(const std::string& text) const;

    // Whether any log line holds the text.
    bool LogHolds(const std::string& text) const;

    // The last `count` log lines, one a line: for a failure's message.
    std::string LogTail(std::size_t count = 40) const;

    HeadlessEngine engine;
    std::optional<GameScene> client;

private:
    int nextCell_ = 0;
    std::chrono::steady_clock::time_point lastShot_;
};

} // namespace bf::e2e
