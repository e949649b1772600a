#include "server/gameservice/GameService.h"

#include "server/crypto/Tokens.h"
#include "server/matchsupport/HeadlessSeat.h"
#include "server/support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sstream>

namespace bfs {
namespace {

// The game server as the program starts it: over a SQLite store, with the program's own
// certificate and a bot account ready; a person who searches meets the bot over loopback.
TEST(GameServiceTest, APersonWhoSearchesOnTheStartedServiceMeetsABot) {
    TempFolder folder;
    ServerConfig config;
    config.dataFolder = folder.Path().string();
    config.network.gamePort = 0;
    config.game.bots = 1;
    config.game.botWaitSeconds = 0.1;
    StoreSettings settings;
    settings.dataFolder = config.dataFolder;
    auto store = std::move(*OpenStore(settings));
    const auto certificates = LocalCertificates::Prepare({}, config.dataFolder);
    const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    const auto ann = *store->CreateAccount({"ann@example.test", "Ann", "hash", 2, true, std::nullopt}, now);
    ASSERT_TRUE(store->CreateSession({TokenDigest("ANN-SESSION"), ann.id, now, now + std::chrono::hours(1)}));

    std::ostringstream log;
    ProgramLog programLog(log);
    GameService service(ServerContext{config, *store, certificates, programLog});
    const auto description = service.Description();
    const int port = std::stoi(description.substr(description.rfind(':') + 1));

    test::HeadlessSeat seat(port, certificates.thumbprint, "ann@example.test", "ANN-SESSION");
    seat.Search();
    EXPECT_EQ(seat.WaitFor("found").rfind("found Bot+1 ", 0), 0u) << log.str();
    service.Stop();
    EXPECT_EQ(log.str().find("ANN-SESSION"), std::string::npos);
}

// Bots that play for ever: with the wall clock moved past a bot session's life (a week), the bot
// summoned for a search renews its session first; a bot whose session the server refuses signs in
// again with a fresh one. Either way the person meets the bot.
TEST(GameServiceTest, BotsStillMeetAPersonAfterTheirSessionLifeOrARefusedSession) {
    struct Case {
        const char* what;
        std::chrono::hours clockMoved;
        bool botSessionsRetired;
    };
    const Case cases[] = {
        {"the clock moved eight days on", std::chrono::hours(24 * 8), false},
        {"the bot's session refused", std::chrono::hours(0), true},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        ServerConfig config;
        config.dataFolder = folder.Path().string();
        config.network.gamePort = 0;
        config.game.bots = 1;
        config.game.botWaitSeconds = 0.1;
        config.game.botPace = 0;
        StoreSettings settings;
        settings.dataFolder = config.dataFolder;
        auto store = std::move(*OpenStore(settings));
        const auto certificates = LocalCertificates::Prepare({}, config.dataFolder);
        const auto now = SystemWallClock();
        const auto ann =
            *store->CreateAccount({"ann@example.test", "Ann", "hash", 2, true, std::nullopt}, now);
        ASSERT_TRUE(store->CreateSession(
            {TokenDigest("ANN-SESSION"), ann.id, now, now + std::chrono::hours(24 * 30)}));
        std::atomic<long long> movedHours{0};
        std::ostringstream log;
        ProgramLog programLog(log);
        GameService service(ServerContext{config, *store, certificates, programLog, [&movedHours] {
                                              return SystemWallClock() +
                                                     std::chrono::hours(movedHours.load());
                                          }});
        const auto description = service.Description();
        const int port = std::stoi(description.substr(description.rfind(':') + 1));
        movedHours = c.clockMoved.count();
        if (c.botSessionsRetired) {
            ASSERT_TRUE(store->RetireAllSessions(store->FindAccountByUsername("Bot 1")->id));
        }

        test::HeadlessSeat seat(port, certificates.thumbprint, "ann@example.test", "ANN-SESSION");
        seat.Search();
        EXPECT_EQ(seat.WaitFor("found").rfind("found Bot+1 ", 0), 0u) << c.what << "\n" << log.str();
        service.Stop();
    }
}

} // namespace
} // namespace bfs
