#pragma once

#include "server/account/AccountSettings.h"
#include "server/account/SignInHandlers.h"
#include "server/store/Store.h"

#include <nlohmann/json.hpp>

#include <string_view>

namespace bfs {

class RequestFields;

// The device registration: stores what a device reports under its own identifier, issues it a
// number, and tells clients older than the configured minimum version where to get a newer one.
class DeviceRegistry {
public:
    DeviceRegistry(Store& store, const AccountSettings& settings);

    // "/game_register/register_device.php": the 38 device fields, of which the identifier, the
    // version and StoredFieldNames are kept. Every reply, a refusal too, carries "release_manager"
    // with the update demand.
    nlohmann::json Register(const RequestFields& fields, const Caller& caller);

    // Compares dotted version numbers ("1.10" is above "1.9"; missing parts count as 0; a part's
    // leading digits count, so "2.0-beta" is 2.0). Negative, zero or positive like strcmp.
    static int CompareVersions(std::string_view a, std::string_view b);

    // The fields kept besides the identifier and the version (each at most 64 bytes).
    static const std::vector<std::string_view>& StoredFieldNames();

private:
    // The "release_manager" object for a client of this version.
    nlohmann::json ReleaseManager(std::string_view version) const;

    Store& store_;
    const AccountSettings& settings_;
    RequestBudget addressBudget_;
    RequestBudget identifierBudget_;
};

} // namespace bfs
