#include "common/AccountIdentity.h"

#include <gtest/gtest.h>

namespace bf {
namespace {

// The one rule both services sign accounts in by: an address or a user name, ASCII letters in any
// case, everything else exactly.
TEST(AccountIdentity, AnAddressOrAUserNameNamesTheAccountIgnoringAsciiCaseOnly) {
    struct Case {
        const char* identity;
        const char* email;
        const char* username;
        bool names;
    };
    const Case cases[] = {
        {"ann@example.test", "ann@example.test", "Ann", true},
        {"ANN@Example.Test", "ann@example.test", "Ann", true},
        {"Ann", "ann@example.test", "Ann", true},
        {"aNN", "ann@example.test", "Ann", true},
        {"Bo Régis", "", "Bo Régis", true},
        {"BO RÉGIS", "", "Bo Régis", false}, // only ASCII letters fold
        {"Ann ", "ann@example.test", "Ann", false},
        {"bo@example.test", "ann@example.test", "Ann", false},
        {"", "", "Ann", false}, // an account without an address is not named by nothing
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AccountIdentity::Names(c.identity, c.email, c.username), c.names)
            << c.identity << " for " << c.email << " / " << c.username;
    }
}

TEST(AccountIdentity, AUserNameIsThreeToTwentyLettersDigitsDotsDashesOrUnderscores) {
    for (const char* name : {"Ann", "a.b_c-9", "ABCDEFGHIJKLMNOPQRST"}) {
        EXPECT_TRUE(AccountIdentity::IsAllowedUsername(name)) << name;
    }
    for (const char* name : {"Al", "ABCDEFGHIJKLMNOPQRSTU", "Bot 1", "ann@example", "Régis", "tab\there"}) {
        EXPECT_FALSE(AccountIdentity::IsAllowedUsername(name)) << name;
    }
}

} // namespace
} // namespace bf
