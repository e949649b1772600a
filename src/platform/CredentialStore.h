#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace bf {

// The operating system's protected store for secrets, text values under case-sensitive keys.
// Every Set is persisted by the store on its own; there is no explicit save. Used from the main
// thread only.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;

    // The secret under the key, or nothing when none is known. A value just Set is returned even
    // while it is still being persisted.
    virtual std::optional<std::string> Get(std::string_view key) const = 0;

    // Puts the secret under the key and starts persisting it; returns without waiting for it.
    virtual void Set(std::string_view key, std::string_view value) = 0;
};

} // namespace bf
