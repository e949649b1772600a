/*
 * Checks, with German as the language, how texts from the account service reach the player. The
 * first test translates single texts, and the second chooses between a refusal's own text and the
 * fallback the caller passes in. Both walk a table of cases and print the failing case with the
 * message.
 */
#include "account/ServiceTexts.h"
#include "account/ServicesEventArgs.h"
#include "support/LanguageForTest.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace bf {
namespace {

TEST(ServiceTexts, AKnownTextIsShownTranslatedWithItsWaitAndAnyOtherAsItCame) {
    struct Case {
        const char* english;
        const char* german;
    };
    // A known sentence is matched around its number, which is carried over: 120 stays 120, while 1
    // takes the singular Sekunde. Twenty nines exceed a 64-bit integer and come back unchanged, as
    // do an unknown sentence with a number in it and the empty text.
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

// The client's own description of a failed exchange ("The reply is not a JSON object.") is for
// the log: the player reads the screen's own sentence instead.
TEST(ServiceTexts, AFailedRequestShowsTheServicesRefusalOrElseTheScreensOwnText) {
    struct Case {
        const char* name;
        bool refused;
        std::optional<std::string> error;
        const char* shown;
    };
    const Case cases[] = {
        {"a refusal", true, "You cannot be your own friend.", "Du kannst nicht dein eigener Freund sein."},
        {"a refusal without a text", true, "", "Bitte versuche es später noch einmal."},
        {"no usable answer", false, "The reply is not a JSON object.",
         "Bitte versuche es später noch einmal."},
        {"no answer at all", false, std::nullopt, "Bitte versuche es später noch einmal."},
    };
    const test::LanguageForTest german("de");
    for (const auto& c : cases) {
        // The service's text is shown when refused is set and error is not empty; the other three
        // cases end in the translated fallback.
        ServicesEventArgs e;
        e.success = false;
        e.refused = c.refused;
        e.error = c.error;
        EXPECT_EQ(ServiceTexts::RefusalOr(e, "Please try again later."), c.shown) << c.name;
    }
}

} // namespace
} // namespace bf
