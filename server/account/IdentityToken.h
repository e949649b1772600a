#pragma once

#include <optional>
#include <string>

namespace bfs {

// Who a provider says the user is, once its token has been checked.
struct IdentityToken {
    // The provider's word: "google", "apple", or "dev" for the development provider.
    std::string provider;
    // The provider's stable identifier of the user ("sub").
    std::string subject;
    // The e-mail address the token names, if any.
    std::optional<std::string> email;
    // Whether the provider vouches for that address.
    bool emailVerified = false;
};

} // namespace bfs
