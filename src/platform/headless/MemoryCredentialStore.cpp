/*
 * Keeps credentials in a map that can be searched by string view without building a string.
 */
#include "platform/headless/MemoryCredentialStore.h"

namespace bf {

std::optional<std::string> MemoryCredentialStore::Get(std::string_view key) const {
    const auto found = values_.find(key);
    if (found == values_.end()) {
        return std::nullopt;
    }
    return found->second;
}

void MemoryCredentialStore::Set(std::string_view key, std::string_view value) {
    values_.insert_or_assign(std::string(key), std::string(value));
    // Counts every call, even one that stores the same value again.
    ++writeCount_;
}

} // namespace bf
