#pragma once

#include <stdexcept>
#include <string>

namespace bf {

// Stops the handling of an account-service reply; its message is the failure's description, which
// never quotes the reply itself.
class ReplyFailure : public std::runtime_error {
public:
    explicit ReplyFailure(const std::string& description) : std::runtime_error(description) {}
};

} // namespace bf
