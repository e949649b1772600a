// The client's own account library against the real service: registration, the sign-ins and the
// texts that choose the registration screen's message box.
#include "ServiceFixture.h"
#include "screens/RegisterSection.h"
#include "server/crypto/Tokens.h"

#include <fstream>

namespace bfs::test {
namespace {

// The base fixture has opened the store by the time this constructor runs, so each test begins
// with a service already started and the client's addresses pointing at it.
class ClientSignIn : public ServiceFixture {
protected:
    ClientSignIn() { StartService(); }
};

TEST_F(ClientSignIn, RegistrationThenSignInByAddressOrByNameInAnyCase) {
    const auto registered = Await(services.onRegisterUserCompleted,
                                  [&] { services.registerUser("Ann_1", "ann@example.com", "sea battle 1"); });
    ASSERT_TRUE(registered.success) << registered.error.value_or("");
    EXPECT_TRUE(services.registerUserResultIsActivated);
    // A fatal check, because the next line dereferences the session string.
    ASSERT_TRUE(services.sessionString);
    EXPECT_EQ(services.sessionString->size(), 64u);

    // One account, reached by its address as registered, by the address in other letter case, and
    // by its name in lower case. The same first parameter of login takes all three.
    for (const std::string typed : {"ann@example.com", "ANN@Example.com", "ann_1"}) {
        const auto signedIn = Await(services.onLogin, [&] { services.login(typed, "sea battle 1"); });
        ASSERT_TRUE(signedIn.success) << typed << ": " << signedIn.error.value_or("");
        EXPECT_EQ(services.myUsername, "Ann_1");
        EXPECT_EQ(services.myPoints, 1000);
        EXPECT_EQ(services.myAvatar, 0);
        // The client keeps what was typed, so after signing in as "ann_1" this field holds "ann_1"
        // and not the address, while myUsername comes back in the registered spelling "Ann_1".
        EXPECT_EQ(services.email, typed);
        EXPECT_EQ(services.ServerSettings.MaxSecondsPerShoot, settings.timers.maxSecondsPerShoot);
        EXPECT_EQ(services.ServerSettings.MaxSecondsForPlacement, settings.timers.maxSecondsForPlacement);
        EXPECT_EQ(services.ServerSettings.SecondsBeforeShootingTimerAppears,
                  settings.timers.secondsBeforeShootingTimerAppears);
        EXPECT_EQ(services.ServerSettings.SecondsBeforePlacementTimerAppears,
                  settings.timers.secondsBeforePlacementTimerAppears);
        EXPECT_TRUE(services.resultFriendsList.empty());
    }

    const auto wrong = Await(services.onLogin, [&] { services.login("ann_1", "sea battle 2"); });
    EXPECT_FALSE(wrong.success);
    const auto unknown = Await(services.onLogin, [&] { services.login("nobody", "sea battle 1"); });
    EXPECT_FALSE(unknown.success);
    EXPECT_EQ(wrong.error, unknown.error)
        << "the refusal must not tell a wrong password from an unknown name";
}

// Which of the registration screen's boxes a refusal lands in, as the screen itself decides.
enum class Box { Email, Username, Password, RequiredFields };

// Sends each bad registration through the real client and service, then gives the error text that
// comes back to the screen's own ErrorBoxFor. A reworded refusal on the service's side that the
// screen no longer recognises therefore shows up here.
TEST_F(ClientSignIn, RegistrationRefusalsLandInTheBoxThatNamesTheProblem) {
    ASSERT_TRUE(Await(services.onRegisterUserCompleted, [&] {
                    services.registerUser("Taken", "taken@example.com", "long enough");
                }).success);

    auto& screen = engine.scene.CreateObject("Register");
    auto& section = screen.AddComponent<bf::RegisterSection>();
    // Keyed by object address, so that the pointer ErrorBoxFor returns can be turned back into a
    // Box value for the comparison.
    std::map<bf::GameObject*, Box> boxes = {{&screen.CreateChild("email"), Box::Email},
                                            {&screen.CreateChild("username"), Box::Username},
                                            {&screen.CreateChild("password"), Box::Password},
                                            {&screen.CreateChild("required"), Box::RequiredFields}};
    // The chain of conditions yields the member itself and not a copy, so the assignment after it
    // fills the chosen field. For Box::Username it sets messageBoxUsernameTaken.
    for (auto& [object, box] : boxes) {
        (box == Box::Email      ? section.messageBoxEmailTaken
         : box == Box::Username ? section.messageBoxUsernameTaken
         : box == Box::Password ? section.messageBoxPasswordBad
                                : section.messageBoxRequiredFields) = object;
    }

    struct Case {
        const char* why;
        std::string username, email, password;
        Box box;
    };
    // Apart from the empty-field cases, a row spoils one field and keeps the others acceptable, so
    // the box can only come from that field. The long address has 250 + 10 = 260 characters. In
    // the bad name, \xC3 opens a two-byte UTF-8 sequence but \x28 cannot continue it; \xFF occurs
    // nowhere in UTF-8.
    const std::vector<Case> cases = {
        {"address taken, in other letter case", "Other", "TAKEN@example.com", "long enough", Box::Email},
        {"name taken, in other letter case", "tAKEN", "new@example.com", "long enough", Box::Username},
        {"address without @", "Other", "no-at.example.com", "long enough", Box::Email},
        {"address with a blank", "Other", "a b@example.com", "long enough", Box::Email},
        {"address too long", "Other", std::string(250, 'a') + "@x.example", "long enough", Box::Email},
        {"name too short", "ab", "new@example.com", "long enough", Box::Username},
        {"name with @", "ann@home", "new@example.com", "long enough", Box::Username},
        {"name of SQL", "x'; DROP TABLE accounts;--", "new@example.com", "long enough", Box::Username},
        {"name not UTF-8", "bad\xC3\x28name", "new@example.com", "long enough", Box::Username},
        {"password too short", "Other", "new@example.com", "short", Box::Password},
        {"password not UTF-8", "Other", "new@example.com", "long \xFF enough", Box::Password},
        {"password too long", "Other", "new@example.com", std::string(300, 'p'), Box::Password},
        {"no address", "Other", "", "long enough", Box::RequiredFields},
        {"no name", "", "new@example.com", "long enough", Box::RequiredFields},
        {"nothing", "", "", "", Box::RequiredFields},
    };
    for (const auto& c : cases) {
        const auto result = Await(services.onRegisterUserCompleted,
                                  [&] { services.registerUser(c.username, c.email, c.password); });
        ASSERT_FALSE(result.success) << c.why;
        // Fatal, because the error text is dereferenced on the next line.
        ASSERT_TRUE(result.error) << c.why;
        EXPECT_EQ(boxes[section.ErrorBoxFor(*result.error)], c.box) << c.why << ": " << *result.error;
    }
    // The store still works after the SQL text, and still has exactly the one account.
    const auto signedIn = Await(services.onLogin, [&] { services.login("taken", "long enough"); });
    EXPECT_TRUE(signedIn.success);
    // Asks the store directly and for up to 10 rows, more than the one expected, so an account
    // left behind by a refused registration would raise the count.
    const auto top = store->Leaderboard(10, BotAccounts::Exclude);
    ASSERT_TRUE(top);
    EXPECT_EQ(top->size(), 1u);
}

// Follows one session string through its life: the first use is accepted and yields a new string,
// the second use of the same string is refused. Malformed, overlong and expired strings are
// refused as well.
TEST_F(ClientSignIn, TokenSignInIssuesANewSessionAndRetiresTheOldOne) {
    RegisterAndSignIn("Bob", "bob@example.com", "long enough");
    // A copy, since the token sign-in below replaces the client's own string and the old one is
    // needed again to show that it is refused.
    const auto first = *services.sessionString;

    const auto rotated = Await(services.onLogin, [&] { services.loginViaToken(first); });
    ASSERT_TRUE(rotated.success) << rotated.error.value_or("");
    EXPECT_NE(services.sessionString, first);
    // After a token sign-in nothing was typed, yet the client has the registered address.
    EXPECT_EQ(services.email, "bob@example.com");
    EXPECT_EQ(services.myUsername, "Bob");
    const auto second = *services.sessionString;

    EXPECT_FALSE(Await(services.onLogin, [&] { services.loginViaToken(first); }).success) << "retired";
    EXPECT_FALSE(Await(services.onLogin, [&] { services.loginViaToken("not a session"); }).success);
    EXPECT_FALSE(Await(services.onLogin, [&] { services.loginViaToken(std::string(500, 'a')); }).success);

    // A session that ran out yesterday.
    const auto account = store->FindAccountByUsername("bob");
    ASSERT_TRUE(account);
    // Whole seconds, from which the record's times are counted back: created 48 hours ago, ended
    // 24 hours ago.
    const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    const std::string expired = NewRandomToken();
    // The row goes straight into the store under the token's digest, while the client later sends
    // the token itself. The refusal then comes from the end time and not from a missing row.
    ASSERT_TRUE(store->CreateSession(SessionRecord{
        TokenDigest(expired), account->id, now - std::chrono::hours(48), now - std::chrono::hours(24)}));
    EXPECT_FALSE(Await(services.onLogin, [&] { services.loginViaToken(expired); }).success) << "expired";

    // The store keeps digests only: neither live string is in the database file.
    std::ifstream file(folder.Path() / "brinefleet.sqlite3", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), {});
    EXPECT_EQ(bytes.find(second), std::string::npos);
    // A file that failed to open would read as an empty string, in which the search above finds
    // nothing. This check keeps that from passing as a success.
    EXPECT_NE(bytes.size(), 0u);
}

// The fixture normally hashes at the lightest cost; this test alone runs a registration and a
// sign-in at the interactive one.
TEST_F(ClientSignIn, RealArgon2idLimitsHashAndVerify) {
    settings.hashCost = PasswordHasher::Cost::Interactive();
    // The constructor has already started a service with the old cost. It is destroyed first, so
    // that two services never share the store, and StartService then gives the client the new
    // address.
    service.reset();
    StartService();
    RegisterAndSignIn("Real", "real@example.com", "interactive limits");
    const auto account = store->FindAccountByUsername("real");
    ASSERT_TRUE(account);
    // rfind with position 0 tests for a prefix only, as the salt and hash that follow differ on
    // each run. The prefix states 65536 KiB (64 MiB) of memory, 2 passes and 1 lane.
    EXPECT_EQ(account->passwordHash.rfind("$argon2id$v=19$m=65536,t=2,p=1$", 0), 0u) << account->passwordHash;
}

} // namespace
} // namespace bfs::test
