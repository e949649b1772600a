#pragma once

#include <stdexcept>
#include <string>

namespace bfs {

// A request the service turns down in the ordinary way: its text goes to the reply's "error" with
// "hasError" true. The text is written for the user and never carries internals.
class Refusal : public std::runtime_error {
public:
    explicit Refusal(const std::string& text) : std::runtime_error(text) {}
};

} // namespace bfs
