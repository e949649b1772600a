/*
 * Hands out a request's form fields as checked copies or throws a Refusal. Required builds on
 * Optional, which looks the name up and passes a non-empty value through Check. Reading changes
 * nothing, so fields can be read in any order and more than once.
 */
#include "server/account/RequestFields.h"

#include "common/Utf8.h"
#include "server/account/Refusal.h"

namespace bfs {

RequestFields::RequestFields(std::multimap<std::string, std::string> fields) : fields_(std::move(fields)) {}

void RequestFields::Check(const std::string& value, std::size_t maxBytes, std::string_view label) {
    if (value.size() > maxBytes) {
        throw Refusal("The " + std::string(label) + " is too long.");
    }
    // NUL is valid UTF-8, so it needs a search of its own.
    if (!bf::Utf8::IsValid(value) || value.find('\0') != std::string::npos) {
        throw Refusal("The " + std::string(label) + " is not valid text.");
    }
}

std::string RequestFields::Required(std::string_view name, std::size_t maxBytes,
                                    std::string_view label) const {
    auto value = Optional(name, maxBytes, label);
    if (!value) {
        throw Refusal(std::string(MissingText));
    }
    return std::move(*value);
}

std::optional<std::string> RequestFields::Optional(std::string_view name, std::size_t maxBytes,
                                                   std::string_view label) const {
    // A field sent twice counts by its first value, as the client sends each field once.
    const auto found = fields_.find(std::string(name));
    // An empty value counts as missing before Check runs, so a value handed out is never empty.
    if (found == fields_.end() || found->second.empty()) {
        return std::nullopt;
    }
    Check(found->second, maxBytes, label);
    return found->second;
}

} // namespace bfs
