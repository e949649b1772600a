/*
 * Joins servers through `Add` in a temporary folder and checks what that leaves behind, both as
 * the raw text of brinefleet.conf and as the values a `Configuration` holds after `Apply`. The
 * order matters: `Add` writes the choice, `LoadFile` brings it into the configuration, and `Apply`
 * then follows it to the profile. The other tests cover choices that lead to no profile and how a
 * server's name is turned into a profile's.
 */
#include "app/ServerProfiles.h"
#include "platform/Configuration.h"
#include "platform/headless/RecordingLog.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <iterator>

namespace bf {
namespace {

class ServerProfilesTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run at the same time out of each
        // other's folders.
        folder = std::filesystem::temp_directory_path() /
                 ("bf-profiles-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was cut short never reached `TearDown`, and a later process can get the same
        // id, so the folder is emptied before use.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    static std::string Read(const std::filesystem::path& path) {
        std::ifstream in(path);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    static InviteLink Invite(std::string name, std::string caDer) {
        InviteLink invite;
        invite.name = std::move(name);
        // An IPv6 address without brackets, so the tests can see where brackets have to be added.
        invite.host = "fd00::20";
        invite.gamePort = 9085;
        invite.accountPort = 9443;
        invite.thumbprint = "0123456789ABCDEF0123456789ABCDEF01234567";
        invite.caDer = std::move(caDer);
        return invite;
    }

    std::filesystem::path folder;
    RecordingLog log;
};

// What a joined server's profile gives the game, read the way the program reads its configuration.
TEST_F(ServerProfilesTest, AJoinedServerBecomesTheChosenProfileAndItsValuesAreRead) {
    // The stream is a temporary, closed at the end of this statement, so the whole text is on disk
    // before `Add` reads it.
    std::ofstream(folder / "brinefleet.conf")
        << "# mine\napp.profile = player2\n  server.profile = old\nvideo.accelerated = 1\n";
    const ServerProfiles profiles(folder);
    std::string problem;
    const auto name =
        profiles.Add(Invite("Harbour Club #1", std::string("\x30\x03\x02\x01\x05", 5)), problem);
    ASSERT_EQ(name, "harbour-club-1") << problem;

    // The old choice is replaced where it stood, as the third line and without its indentation;
    // the comment and the other keys come through unchanged.
    EXPECT_EQ(Read(folder / "brinefleet.conf"),
              "# mine\napp.profile = player2\nserver.profile = harbour-club-1\nvideo.accelerated = 1\n");
    auto configuration = Configuration::Defaults();
    ASSERT_TRUE(configuration.LoadFile((folder / "brinefleet.conf").string(), log));
    ASSERT_TRUE(profiles.Apply(configuration, log)) << log.Contains("no server profile");
    EXPECT_EQ(configuration.GetString(Configuration::ServerHost), "fd00::20");
    EXPECT_EQ(configuration.GetInt(Configuration::ServerPort, 0), 9085);
    EXPECT_EQ(configuration.GetString(Configuration::ServerThumbprint),
              "0123456789ABCDEF0123456789ABCDEF01234567");
    // The colons of an IPv6 address would be taken for the port's, so the URL needs brackets
    // around it, while `ServerHost` above stays bare.
    EXPECT_EQ(configuration.GetString(Configuration::AccountServiceUrl), "https://[fd00::20]:9443");
    EXPECT_EQ(configuration.GetString(Configuration::DeviceRegistrationUrl), "https://[fd00::20]:9443");
    const std::string caFile = configuration.GetString(Configuration::HttpCaBundle);
    EXPECT_EQ(caFile, (folder / "servers" / "harbour-club-1-ca.pem").string());
    EXPECT_EQ(InviteLink::DerFromPem(Read(caFile)), std::string("\x30\x03\x02\x01\x05", 5));
    EXPECT_EQ(configuration.GetString("app.profile"), "player2");

    // A server without its own CA is trusted through the system's CAs; joining it replaces the choice.
    ASSERT_EQ(profiles.Add(Invite("Public", ""), problem), "public");
    // A fresh configuration, so the CA file of the first server cannot linger from the earlier
    // `Apply`.
    auto second = Configuration::Defaults();
    second.LoadFile((folder / "brinefleet.conf").string(), log);
    ASSERT_TRUE(profiles.Apply(second, log));
    EXPECT_EQ(second.GetString(Configuration::HttpCaBundle), "");
    EXPECT_EQ(Read(folder / "brinefleet.conf").find("harbour-club-1"), std::string::npos);
}

TEST_F(ServerProfilesTest, AChosenProfileThatIsNotThereOrNotANameIsLoggedAndIgnored) {
    // A well-formed name with no profile behind it, a path leading out of the folder, and a name
    // with a capital, which `ProfileName` would never give.
    for (const char* name : {"missing", "../../etc/passwd", "Upper"}) {
        auto configuration = Configuration::Defaults();
        configuration.Set(ServerProfiles::ProfileKey, name);
        // Taken before `Apply`, to show that a refused profile leaves the host as it was.
        const std::string host = configuration.GetString(Configuration::ServerHost);
        EXPECT_FALSE(ServerProfiles(folder).Apply(configuration, log)) << name;
        EXPECT_EQ(configuration.GetString(Configuration::ServerHost), host);
        EXPECT_TRUE(log.Contains("no server profile")) << name;
    }
}

TEST(ServerProfileName, IsTheServersNameInLowercaseLettersDigitsAndDashes) {
    // Each run of other characters becomes one dash, and none is kept at either end: the two
    // underscores in the second name give a single dash. A letter outside ASCII counts as such a
    // character, so a name made only of those leaves nothing and falls back to "server". The last
    // case is cut from 40 characters to 32.
    const std::vector<std::pair<std::string, std::string>> names = {
        {"Harbour Club", "harbour-club"},
        {"  --Fleet__42!! ", "fleet-42"},
        {"Überfahrt", "berfahrt"},
        {"港", "server"},
        {std::string(40, 'a'), std::string(32, 'a')},
    };
    for (const auto& [server, profile] : names) {
        InviteLink invite;
        invite.name = server;
        EXPECT_EQ(ServerProfiles::ProfileName(invite), profile) << server;
    }
}

} // namespace
} // namespace bf
