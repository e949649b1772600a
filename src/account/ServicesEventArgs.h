#pragma once

#include <optional>
#include <string>

namespace bf {

// The data of every account-service completion event; one new record per request.
struct ServicesEventArgs {
    // Whether the service accepted the request and its reply was handled to the end.
    bool success = false;
    // On failure, the service's own error text, or a description of what stopped the handling.
    std::optional<std::string> error;
    // On failure, whether the service answered and refused (error is then the service's own text)
    // rather than no usable reply arriving.
    bool refused = false;
    // A number the request returns (the device identifier of a device registration).
    int resultInt = 0;
    // A text the request returns (the session string of a sign-in, as received).
    std::optional<std::string> resultStr;
};

} // namespace bf
