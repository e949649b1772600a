#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace bfs {

// The decoded form fields of one request, read with the service's field rules: every value read
// must be valid UTF-8 without NUL bytes and within its length limit, or the request is refused with
// a text that names the field by its label, so that the client's screens pick the right message.
class RequestFields {
public:
    // The text of a refusal for a missing or empty field. It names no field on purpose: the
    // registration screen shows its "required fields" message for it.
    static constexpr std::string_view MissingText = "Please fill in all the required fields.";

    explicit RequestFields(std::multimap<std::string, std::string> fields);

    // The value of a field that must be present and not empty.
    std::string Required(std::string_view name, std::size_t maxBytes, std::string_view label) const;

    // The value of a field that may be missing or empty (absent then).
    std::optional<std::string> Optional(std::string_view name, std::size_t maxBytes,
                                        std::string_view label) const;

private:
    // Checks the value's encoding and length; refuses with "The <label> ..." when it fails.
    static void Check(const std::string& value, std::size_t maxBytes, std::string_view label);

    std::multimap<std::string, std::string> fields_;
};

} // namespace bfs
