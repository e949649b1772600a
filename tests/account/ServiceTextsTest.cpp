#include "account/ServiceTexts.h"
#include "support/LanguageForTest.h"

#include <gtest/gtest.h>

namespace bf {
namespace {

TEST(ServiceTexts, AKnownTextIsShownTranslatedWithItsWaitAndAnyOtherAsItCame) {
    struct Case {
        const char* english;
        const char* german;
    };
    const Case cases[] = {
        {"This username is already taken.", "Dieser Name ist schon vergeben."},
        {"Too many failed sign-ins. Try again in 1 seconds.",
         "Zu viele fehlgeschlagene Anmeldungen. Versuche es in 1 Sekunde noch einmal."},
        {"Too many device registrations. Try again in 120 seconds.",
         "Zu viele Geräteanmeldungen. Versuche es in 120 Sekunden noch einmal."},
        {"A text the client has never heard of.", "A text the client has never heard of."},
        {"Room 12 is full.", "Room 12 is full."},
        {"Try again in 99999999999999999999 seconds.", "Try again in 99999999999999999999 seconds."},
        {"", ""},
    };
    const test::LanguageForTest german("de");
    for (const auto& c : cases) {
        EXPECT_EQ(ServiceTexts::Translate(c.english), c.german) << c.english;
    }
}

} // namespace
} // namespace bf
