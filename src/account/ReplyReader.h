#pragma once

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bf {

// Reads an account-service reply with the service's type rules: a key that is read must be present
// (ReplyFailure otherwise), while a value of another JSON type reads as false, 0 or absent text.
// A reader stands for one value of the reply; nested readers share the parsed tree.
class ReplyReader {
public:
    // Deeper than any reply of the service nests (a list of users in an object is three levels).
    static constexpr int DefaultNestingLimit = 8;

    // Parses a reply that must be a JSON object. A reply whose objects and arrays nest deeper than
    // the limit fails too, before it is parsed; a limit of 0 or less sets none.
    static ReplyReader Parse(std::string_view text, int nestingLimit = DefaultNestingLimit);

    // Whether the reply holds the key at all (every reading below fails for a key it lacks).
    bool Has(std::string_view key) const;

    // A boolean key: true only for a JSON true.
    bool Bool(std::string_view key) const;

    // A number key, truncated toward zero and held to the 32-bit range; 0 for any other type.
    int Int(std::string_view key) const;

    // A text key; absent for any other type.
    std::optional<std::string> Text(std::string_view key) const;

    // A text key that must hold a JSON string (ReplyFailure otherwise).
    std::string RequiredText(std::string_view key) const;

    // A JSON string key holding a decimal integer (an optional sign and digits within the 32-bit
    // range); ReplyFailure for anything else.
    int DecimalText(std::string_view key) const;

    // A nested value, usually an object; looking up keys of anything else finds nothing.
    ReplyReader Child(std::string_view key) const;

    // The elements of an array key, in order (ReplyFailure when it is not an array).
    std::vector<ReplyReader> Elements(std::string_view key) const;

    // The description of a failure: "The reply lacks ..." and the like, naming only keys.
    static std::string NotAnObject();
    static std::string TooDeep(int nestingLimit);

private:
    ReplyReader(std::shared_ptr<const nlohmann::json> tree, const nlohmann::json* value, std::string path);

    // The value under a key, which must exist.
    const nlohmann::json& Lookup(std::string_view key) const;
    std::string PathOf(std::string_view key) const;

    std::shared_ptr<const nlohmann::json> tree_;
    const nlohmann::json* value_ = nullptr;
    std::string path_;
};

} // namespace bf
