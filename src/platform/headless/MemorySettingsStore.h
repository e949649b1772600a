#pragma once

#include "platform/SettingsStore.h"

namespace bf {

// A settings store held in memory for tests; it remembers what each Save() persisted.
class MemorySettingsStore : public SettingsStore {
public:
    // The SettingsStore operations, on values held in memory.
    std::optional<std::string> GetString(std::string_view key) const override;
    void SetString(std::string_view key, std::string_view value) override;
    std::optional<int> GetInt(std::string_view key) const override;
    void SetInt(std::string_view key, int value) override;
    bool HasKey(std::string_view key) const override;
    void DeleteKey(std::string_view key) override;
    void Save() override;

    // How many times Save() was called.
    int SaveCount() const { return saveCount_; }

    // The values as the last Save() persisted them (empty before the first save).
    const SettingsValues& Saved() const { return saved_; }

private:
    SettingsValues values_;
    SettingsValues saved_;
    int saveCount_ = 0;
};

} // namespace bf
