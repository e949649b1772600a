#pragma once

#include "platform/CredentialStore.h"

#include <functional>
#include <map>

namespace bf {

// A credential store held in memory for tests; it counts writes.
class MemoryCredentialStore : public CredentialStore {
public:
    // The CredentialStore operations, on values held in memory.
    std::optional<std::string> Get(std::string_view key) const override;
    void Set(std::string_view key, std::string_view value) override;

    // How many times Set() was called.
    int WriteCount() const { return writeCount_; }

private:
    std::map<std::string, std::string, std::less<>> values_;
    int writeCount_ = 0;
};

} // namespace bf
