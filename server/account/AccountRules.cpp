/*
 * Throws a Refusal carrying the user's text when a chosen value breaks a rule, and returns
 * silently otherwise.
 */
#include "server/account/AccountRules.h"

#include "common/Utf8.h"
#include "server/account/Refusal.h"

#include <algorithm>

namespace bfs {

void AccountRules::CheckEmail(std::string_view email) {
    const auto at = email.find('@');
    // For "a@b@c" the first find gives 1 and the second, starting at 2, gives 3, so the address is
    // refused.
    const bool oneAt = at != std::string_view::npos && email.find('@', at + 1) == std::string_view::npos;
    const bool clean = std::none_of(email.begin(), email.end(), [](char c) {
        // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would count as below
        // 0x20; unsigned, it passes.
        const auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7F || c == '<' || c == '>' || c == ',' || c == ';' || c == '"';
    });
    if (!oneAt || at == 0 || at + 1 == email.size() || !clean) {
        throw Refusal("The email address is not valid.");
    }
}

void AccountRules::CheckUsername(std::string_view username) {
    if (!bf::AccountIdentity::IsAllowedUsername(username)) {
        throw Refusal("The username must be 3 to 20 letters, digits, dots, dashes or underscores.");
    }
}

void AccountRules::CheckPassword(std::string_view password, std::string_view label) {
    if (bf::Utf8::CharacterCount(password) < MinPassword) {
        throw Refusal("The " + std::string(label) + " must be at least 8 characters long.");
    }
}

} // namespace bfs
