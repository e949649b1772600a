/*
 * Keeps working values and a separate saved copy, which changes only when Save runs.
 */
#include "platform/headless/MemorySettingsStore.h"

namespace bf {

std::optional<std::string> MemorySettingsStore::GetString(std::string_view key) const {
    return FindSetting<std::string>(values_, key);
}

void MemorySettingsStore::SetString(std::string_view key, std::string_view value) {
    // Strings and integers share one map, so this also replaces an integer stored under the same
    // key.
    values_.insert_or_assign(std::string(key), std::string(value));
}

std::optional<int> MemorySettingsStore::GetInt(std::string_view key) const {
    return FindSetting<int>(values_, key);
}

void MemorySettingsStore::SetInt(std::string_view key, int value) {
    values_.insert_or_assign(std::string(key), value);
}

bool MemorySettingsStore::HasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

void MemorySettingsStore::DeleteKey(std::string_view key) {
    // Deleting an absent key does nothing.
    if (const auto found = values_.find(key); found != values_.end()) {
        values_.erase(found);
    }
}

void MemorySettingsStore::Save() {
    // Copies the whole map, so keys deleted since the previous save disappear from the saved
    // values too.
    saved_ = values_;
    ++saveCount_;
}

} // namespace bf
