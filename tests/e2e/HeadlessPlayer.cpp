/*
 * Drives one whole game client from test code by feeding it taps and frames, then reading its
 * screens and its log. Waiting goes through StepUntil, which runs frames against a wall-clock
 * deadline. PlayToTheResult waits for a turn and hands over to ShootNext, which recognises an
 * answered shot by a rising count of matching log lines. The position in shotOrder is shared by
 * the shooting methods and moves only forward until RestartShots, so a second match needs that
 * call first.
 */
#include "e2e/HeadlessPlayer.h"

#include "account/Services.h"
#include "board/GameBoard.h"
#include "match/GameFinish.h"
#include "platform/Configuration.h"
#include "support/ClientStatics.h"
#include "ui/GenericButton.h"
#include "ui/NavigationMain.h"
#include "ui/SinglePlayerMultiPlayerController.h"
#include "ui/TextInputBehaviour.h"

#include <chrono>
#include <thread>

namespace bf::e2e {

HeadlessPlayer::HeadlessPlayer(const Screen& screen) {
    engine.platform.screen = screen;
    test::ResetClientStatics();
    engine.scene.GetInput().SetMobile(true);
    for (int cell = 0; cell < 100; ++cell) {
        shotOrder.push_back(cell);
    }
    // Nothing reaches a real service unless a test says where: these addresses refuse at once.
    auto& config = engine.platform.configuration;
    config.Set(Configuration::AccountServiceUrl, "https://127.0.0.1:1");
    config.Set(Configuration::DeviceRegistrationUrl, "https://127.0.0.1:1");
    config.Set(Configuration::ServerHost, "127.0.0.1");
    config.Set(Configuration::ServerPort, "1");
    config.Set(Configuration::ServerConnectTimeoutSeconds, "2");
    config.Set(Configuration::HttpTotalTimeoutSeconds, "3");
    client.emplace(engine.scene);
    engine.Step();
}

HeadlessPlayer::~HeadlessPlayer() {
    // The scene goes explicitly first: left to member destruction it would outlive the Services
    // reset below.
    client.reset();
    Services::ResetInstance();
}

void HeadlessPlayer::UseClientConfig(const std::string& path) {
    engine.platform.configuration.LoadFile(path, engine.platform.log);
}

bool HeadlessPlayer::StepUntil(const std::function<bool()>& condition, double wallSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
    // The condition is tested before the first frame, so one that already holds runs no frame at
    // all. The deadline is checked only between frames, so a slow frame can overrun it.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        engine.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool HeadlessPlayer::Finished() const {
    return client->Match->endGameScreen.Object().ActiveInHierarchy();
}

bool HeadlessPlayer::MyTurn() const {
    auto& match = *client->Match;
    return !match.gridBlocker.ActiveSelf() && match.board.shootingGrid.ActiveInHierarchy();
}

std::vector<int> HeadlessPlayer::FleetCells() const {
    std::vector<int> cells;
    for (const auto& boat : client->Match->board.gameBoard.GetBoats()) {
        for (int i = 0; i < boat->Size; ++i) {
            // A vertical boat of size 3 at X 9, Y 0 gives 9, 19, 29; a horizontal one of size 4 at
            // X 2, Y 9 gives 92 to 95.
            cells.push_back(boat->IsHorizontal ? boat->X + i + 10 * boat->Y : boat->X + 10 * (boat->Y + i));
        }
    }
    return cells;
}

void HeadlessPlayer::ShootNext() {
    if (nextCell_ >= static_cast<int>(shotOrder.size())) {
        return;
    }
    // The game server takes 60 lines at once and then one per 50 ms, so past 40 shots they are
    // spaced out a little.
    if (nextCell_ >= 40) {
        // Returns at once if 60 ms have already passed since the last shot; otherwise no frames
        // run during the pause.
        std::this_thread::sleep_until(lastShot_ + std::chrono::milliseconds(60));
    }
    lastShot_ = std::chrono::steady_clock::now();
    // The shot counts once its result arrives; the turn may be back before the next frame.
    const auto results = LogCount("COMMAND MY_SHOT_RESULT");
    // The position advances before the tap, so a cell counts as used even if no result arrives.
    // Entries of shotOrder must be 0 to 99, as the index is unchecked.
    Tap(*client->Match->board.cells[shotOrder[nextCell_++]]);
    // A timeout here is not reported to the caller.
    StepUntil([&] { return Finished() || LogCount("COMMAND MY_SHOT_RESULT") > results; }, 5);
}

bool HeadlessPlayer::PlayToTheResult(double wallSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
    while (!Finished()) {
        const double left =
            std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0 || nextCell_ >= static_cast<int>(shotOrder.size()) ||
            !StepUntil([&] { return Finished() || MyTurn(); }, left)) {
            return false;
        }
        if (!Finished()) {
            ShootNext();
        }
    }
    return true;
}

bool HeadlessPlayer::SettleRequests(double wallSeconds) {
    // Guarantees at least one frame, even when no routine is counted yet.
    engine.Step();
    return StepUntil([&] { return client->AccountService.RoutineCount() == 0; }, wallSeconds);
}

bool HeadlessPlayer::SignUpAndSignIn(const std::string& username, const std::string& email,
                                     const std::string& password) {
    Tap(client->Start->MultiPlayerButton.Object());
    engine.Step();
    if (!client->Login->LoginSection.ActiveInHierarchy() || !SettleRequests()) {
        return false;
    }
    auto& services = client->AccountService;
    services.registerUser(username, email, password);
    // Settling only means that no request is running; the flag tells whether the registration
    // worked.
    if (!SettleRequests() || !services.registerUserResultIsActivated) {
        return false;
    }
    // The login screen takes the sign-in's event and opens the lobby.
    services.login(email, password);
    // A refused sign-in shows up only as this wait timing out.
    return StepUntil([&] { return client->Lobby->lobbySection.ActiveInHierarchy(); });
}

std::size_t HeadlessPlayer::LogCount(const std::string& text) const {
    std::size_t count = 0;
    for (const auto& line : engine.platform.log.Lines()) {
        // Counts lines, not occurrences, over the whole log, so callers compare with an earlier
        // count.
        count += line.find(text) != std::string::npos ? 1 : 0;
    }
    return count;
}

std::string HeadlessPlayer::LogTail(std::size_t count) const {
    const auto& lines = engine.platform.log.Lines();
    std::string tail;
    // The comparison keeps the unsigned subtraction from wrapping: 100 lines with count 40 start
    // at 60, 25 lines at 0.
    for (std::size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i) {
        tail += lines[i] + "\n";
    }
    return tail;
}

bool HeadlessPlayer::LogHolds(const std::string& text) const {
    for (const auto& line : engine.platform.log.Lines()) {
        if (line.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

} // namespace bf::e2e
