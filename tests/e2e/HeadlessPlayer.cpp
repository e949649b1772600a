#include "e2e/HeadlessPlayer.h"

#include "account/Services.h"
#include "match/GameFinish.h"
#include "platform/Configuration.h"
#include "ui/GenericButton.h"
#include "ui/NavigationMain.h"
#include "ui/SinglePlayerMultiPlayerController.h"
#include "ui/TextInputBehaviour.h"

#include <chrono>
#include <thread>

namespace bf::e2e {

HeadlessPlayer::HeadlessPlayer() {
    GenericButton::ResetForTests();
    NavigationMain::ResetForTests();
    TextInputBehaviour::ResetForTests();
    SinglePlayerMultiPlayerController::ResetForTests();
    Services::ResetInstance();
    engine.scene.GetInput().SetMobile(true);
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
    client.reset();
    Services::ResetInstance();
}

void HeadlessPlayer::UseClientConfig(const std::string& path) {
    engine.platform.configuration.LoadFile(path, engine.platform.log);
}

bool HeadlessPlayer::StepUntil(const std::function<bool()>& condition, double wallSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        engine.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool HeadlessPlayer::PlayToTheResult(double wallSeconds) {
    auto& match = *client->Match;
    const auto finished = [&] { return match.endGameScreen.Object().ActiveInHierarchy(); };
    const auto myTurn = [&] {
        return !match.gridBlocker.ActiveSelf() && match.board.shootingGrid.ActiveInHierarchy();
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
    while (!finished()) {
        const double left =
            std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0 || !StepUntil([&] { return finished() || myTurn(); }, left)) {
            return false;
        }
        if (finished()) {
            break;
        }
        if (nextCell_ >= 100) {
            return false;
        }
        // The shot counts once its result arrives; the turn may be back before the next frame.
        const auto results = LogCount("COMMAND MY_SHOT_RESULT");
        Tap(*match.board.cells[nextCell_++]);
        StepUntil([&] { return finished() || LogCount("COMMAND MY_SHOT_RESULT") > results; }, 5);
    }
    return true;
}

std::size_t HeadlessPlayer::LogCount(const std::string& text) const {
    std::size_t count = 0;
    for (const auto& line : engine.platform.log.Lines()) {
        count += line.find(text) != std::string::npos ? 1 : 0;
    }
    return count;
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
