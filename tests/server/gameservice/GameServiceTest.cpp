#include "server/gameservice/GameService.h"

#include "server/crypto/Tokens.h"
#include "server/matchsupport/HeadlessSeat.h"
#include "server/support/TempFolder.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace bfs
