#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace bf {

// One remembered setting: either text or a 32-bit integer.
using SettingsValue = std::variant<std::string, int>;

// Every remembered setting by key, keys in byte order.
using SettingsValues = std::map<std::string, SettingsValue, std::less<>>;

// The value of type T under the key, or nothing when the key is absent or holds the other type.
template <typename T> std::optional<T> FindSetting(const SettingsValues& values, std::string_view key) {
    const auto found = values.find(key);
    if (found == values.end()) {
        return std::nullopt;
    }
    if (const T* value = std::get_if<T>(&found->second)) {
        return *value;
    }
    return std::nullopt;
}

// The platform's persistent key-value settings: text and integer values under case-sensitive keys,
// persisted by an explicit Save(). Used from the main thread only.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    // The text under the key, or nothing when the key is absent or holds an integer.
    virtual std::optional<std::string> GetString(std::string_view key) const = 0;

    // Puts text under the key, replacing whatever value it had; persisted at the next Save().
    virtual void SetString(std::string_view key, std::string_view value) = 0;

    // The integer under the key, or nothing when the key is absent or holds text.
    virtual std::optional<int> GetInt(std::string_view key) const = 0;

    // Puts an integer under the key, replacing whatever value it had; persisted at the next Save().
    virtual void SetInt(std::string_view key, int value) = 0;

    // Whether the key holds a value of either type.
    virtual bool HasKey(std::string_view key) const = 0;

    // Removes the key and its value; persisted at the next Save().
    virtual void DeleteKey(std::string_view key) = 0;

    // Asks the store to persist every value now; it returns without waiting for the disk.
    virtual void Save() = 0;
};

} // namespace bf
