/*
 * Translates the service's English sentences by using each as its own catalogue key. RefusalOr
 * picks between the service's sentence and the caller's fallback; Translate looks up the sentence
 * whole, then once more with its first number replaced by {seconds}. Neither consults the list in
 * Known, so a sentence missing there is still looked up, and one without a translation comes back
 * unchanged.
 */
#include "account/ServiceTexts.h"

#include "account/ServicesEventArgs.h"
#include "platform/Translation.h"

#include <cctype>
#include <cstring>

namespace bf {

// Built on the first call and kept until the program ends, so the returned reference stays valid.
// A {seconds} entry has to match, character for character, the pattern that Translate builds.
const std::vector<const char*>& ServiceTexts::Known() {
    // The texts of server/account (server/README.md lists them); a text with a wait in it has the
    // number as {seconds}.
    static const std::vector<const char*> texts = {
        N_("Wrong username, email address or password."),
        N_("Your session has expired. Please sign in again."),
        N_("This session belongs to another account. Please sign in again."),
        N_("Please fill in all the required fields."),
        N_("The email address is not valid."),
        N_("The username must be 3 to 20 letters, digits, dots, dashes or underscores."),
        N_("The password must be at least 8 characters long."),
        N_("The new password must be at least 8 characters long."),
        N_("The username is too long."),
        N_("The email address is too long."),
        N_("The password is too long."),
        N_("The new password is too long."),
        N_("The search text is too long."),
        N_("This email address is already registered."),
        N_("This username is already taken."),
        N_("The account could not be created."),
        N_("The current password is wrong."),
        N_("This account signs in through a provider and has no password to change."),
        N_("That avatar does not exist."),
        N_("No player has that email address or username."),
        N_("You cannot be your own friend."),
        N_("That player is not on your friends list."),
        N_("That match is not in your logbook."),
        N_("The sign-in token is missing."),
        N_("The sign-in token could not be verified."),
        N_("This sign-in provider is not set up on this server."),
        N_("Facebook sign-in works only with the development provider on this server."),
        N_("The device could not be registered."),
        N_("The service is not available right now. Please try again later."),
        N_("Please try again later."),
        N_("Unknown request."),
        N_("The request is too large."),
        N_("The request could not be read."),
        N_("The request could not be handled."),
        NP_("Too many failed sign-ins. Try again in {seconds} seconds.",
            "Too many failed sign-ins. Try again in {seconds} seconds."),
        NP_("Too many device registrations. Try again in {seconds} seconds.",
            "Too many device registrations. Try again in {seconds} seconds."),
    };
    return texts;
}

std::string ServiceTexts::RefusalOr(const ServicesEventArgs& e, const char* otherwise) {
    // The flag alone does not promise a text: HandleReply leaves `error` absent when the service's
    // "error" is not a string, and the fallback is used then.
    if (e.refused && e.error && !e.error->empty()) {
        return Translate(*e.error);
    }
    return Tr(otherwise);
}

std::string ServiceTexts::Translate(std::string_view english) {
    const std::string text(english);
    const char* translated = Tr(text.c_str());
    // Compares pointers, not characters: getting the argument itself back is taken to mean that
    // the catalogue has no entry.
    if (translated != text.c_str() || text.empty()) {
        return translated;
    }
    // A wait in seconds: the sentence with {seconds} in the number's place has the translation.
    const auto start = text.find_first_of("0123456789");
    if (start == std::string::npos) {
        return text;
    }
    // Only the first run of digits is replaced. This is why the whole sentence is tried first: "3
    // to 20 letters" would become "{seconds} to 20 letters", which matches no entry of Known.
    auto end = start;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) {
        ++end;
    }
    // Nine digits, at most 999999999, fit even a 32-bit unsigned long, so std::stoul below cannot
    // throw; ten might not.
    if (end - start > 9) {
        return text;
    }
    // "Try again in 30 seconds." gives the pattern "Try again in {seconds} seconds." and the
    // number "30".
    const std::string pattern = text.substr(0, start) + "{seconds}" + text.substr(end);
    const std::string number = text.substr(start, end - start);
    // The number is passed so that the language's plural form can be chosen; the English pattern
    // serves as both singular and plural.
    const char* sentence = TrN(pattern.c_str(), pattern.c_str(), std::stoul(number));
    // An unchanged pattern means no translation, so the original text is returned with its number
    // still in it.
    if (std::strcmp(sentence, pattern.c_str()) == 0) {
        return text;
    }
    return Fill(sentence, {{"seconds", number}});
}

} // namespace bf
