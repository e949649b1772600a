/*
 * Compares names by folding both sides to ASCII lower case without consulting a locale, and tests
 * a user name's length and characters against fixed rules.
 */
#include "common/AccountIdentity.h"

#include <algorithm>

namespace bf {

std::string AccountIdentity::Fold(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return folded;
}

bool AccountIdentity::Names(std::string_view identity, std::string_view email, std::string_view username) {
    if (identity.empty()) {
        return false;
    }
    const auto folded = Fold(identity);
    // An account without an address can match by its user name alone.
    return (!email.empty() && folded == Fold(email)) || (!username.empty() && folded == Fold(username));
}

bool AccountIdentity::IsUsernameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
}

bool AccountIdentity::HasOnlyUsernameCharacters(std::string_view text) {
    return std::all_of(text.begin(), text.end(), IsUsernameCharacter);
}

bool AccountIdentity::IsAllowedUsername(std::string_view username) {
    // size() counts bytes, which equals characters for an accepted name because each permitted
    // character is one ASCII byte.
    return username.size() >= MinUsername && username.size() <= MaxUsername &&
           HasOnlyUsernameCharacters(username);
}

} // namespace bf
