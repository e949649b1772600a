#pragma once

#include <string>

namespace bfs {

// Delivers a mail of the service (the password reset).
class Mailer {
public:
    virtual ~Mailer() = default;

    // Sends a plain-text mail; throws std::runtime_error when it could not be handed on.
    virtual void Send(const std::string& to, const std::string& subject, const std::string& body) = 0;
};

} // namespace bfs
