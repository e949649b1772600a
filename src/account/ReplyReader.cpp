/*
 * Parses a reply once and hands out readers, each pairing a pointer to one JSON value with shared
 * ownership of the whole tree and the path that led there. Parse checks the nesting, builds the
 * tree and returns the reader of its root; Child and Elements derive further readers, which stay
 * usable after the root reader is gone. The typed readings go through Lookup, so a missing key
 * ends in ReplyFailure with its path, while Has only asks.
 */
#include "account/ReplyReader.h"

#include "account/ReplyFailure.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <limits>

namespace bf {

using nlohmann::json;

namespace {

constexpr auto IntMin = std::numeric_limits<int>::min();
constexpr auto IntMax = std::numeric_limits<int>::max();

// The library stores signed, unsigned and floating numbers apart, so each is held to the range in
// its own type before the cast. 3000000000 is stored unsigned and gives 2147483647, -3000000000
// gives -2147483648, and -2.9 gives -2.
int ToInt32(const json& value) {
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        const auto number = value.get<std::int64_t>();
        return static_cast<int>(std::clamp<std::int64_t>(number, IntMin, IntMax));
    }
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        return number > static_cast<std::uint64_t>(IntMax) ? IntMax : static_cast<int>(number);
    }
    if (value.is_number_float()) {
        const double truncated = std::trunc(value.get<double>());
        // Written as a negation so that a NaN, for which every comparison is false, returns here
        // and does not reach the cast below, which is undefined for it.
        if (!(truncated >= IntMin)) {
            return IntMin;
        }
        if (truncated > IntMax) {
            return IntMax;
        }
        return static_cast<int>(truncated);
    }
    return 0;
}

// Whether the objects and arrays of a JSON text nest deeper than the limit. One pass that stops at
// the first container too deep, so that a reply of a million opening brackets costs nothing to
// refuse; brackets inside strings do not count. For a text that is not JSON the answer does not
// matter: the parser refuses it.
bool NestsDeeperThan(std::string_view text, int limit) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            // The character after a backslash is skipped whatever it is, so an escaped quote does
            // not end the string and expose the brackets behind it.
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > limit) {
                return true;
            }
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return false;
}

} // namespace

ReplyReader::ReplyReader(std::shared_ptr<const json> tree, const json* value, std::string path)
    : tree_(std::move(tree)), value_(value), path_(std::move(path)) {}

std::string ReplyReader::NotAnObject() {
    return "The reply is not a JSON object.";
}

std::string ReplyReader::TooDeep(int nestingLimit) {
    return "The reply nests deeper than " + std::to_string(nestingLimit) + " levels.";
}

ReplyReader ReplyReader::Parse(std::string_view text, int nestingLimit) {
    if (nestingLimit > 0 && NestsDeeperThan(text, nestingLimit)) {
        throw ReplyFailure(TooDeep(nestingLimit));
    }
    // With exceptions off, a syntax error yields a discarded value instead of an exception whose
    // message could quote the reply.
    auto tree = std::make_shared<json>(json::parse(text, nullptr, /*allow_exceptions=*/false));
    if (tree->is_discarded() || !tree->is_object()) {
        throw ReplyFailure(NotAnObject());
    }
    // Taken before the move, which leaves `tree` empty; the JSON value itself does not move, so
    // the pointer stays good.
    const json* root = tree.get();
    return ReplyReader(std::move(tree), root, "");
}

// The key "avatar" in the third friend reads as "friends"[2]."avatar", each key in its quotes.
std::string ReplyReader::PathOf(std::string_view key) const {
    return path_ + (path_.empty() ? "" : ".") + "\"" + std::string(key) + "\"";
}

// A key whose value is null counts as present. The reference points into the shared tree and lasts
// as long as some reader holds it.
const json& ReplyReader::Lookup(std::string_view key) const {
    if (value_->is_object()) {
        const auto found = value_->find(key);
        if (found != value_->end()) {
            return *found;
        }
    }
    throw ReplyFailure("The reply lacks " + PathOf(key) + ".");
}

bool ReplyReader::Has(std::string_view key) const {
    return value_->is_object() && value_->find(key) != value_->end();
}

bool ReplyReader::Bool(std::string_view key) const {
    const auto& value = Lookup(key);
    return value.is_boolean() && value.get<bool>();
}

int ReplyReader::Int(std::string_view key) const {
    return ToInt32(Lookup(key));
}

std::optional<std::string> ReplyReader::Text(std::string_view key) const {
    const auto& value = Lookup(key);
    if (!value.is_string()) {
        return std::nullopt;
    }
    return value.get<std::string>();
}

std::string ReplyReader::RequiredText(std::string_view key) const {
    auto text = Text(key);
    if (!text) {
        throw ReplyFailure("The reply's " + PathOf(key) + " is not a string.");
    }
    return std::move(*text);
}

// std::from_chars takes a minus but no plus, so one plus is removed first. "+7" gives 7 and "-7"
// gives -7; "+-7", "7 ", "" and "2147483648" fail, and so does a bare JSON number, for which Text
// returns nothing.
int ReplyReader::DecimalText(std::string_view key) const {
    if (const auto text = Text(key)) {
        std::string_view digits = *text;
        if (digits.starts_with('+')) {
            digits.remove_prefix(1);
        }
        const bool startsWell =
            !digits.empty() && (digits.front() == '-' || (digits.front() >= '0' && digits.front() <= '9'));
        int number = 0;
        const auto* end = digits.data() + digits.size();
        const auto [ptr, error] = std::from_chars(digits.data(), end, number);
        // `startsWell` comes first because it rules out an empty text, on which front() would be
        // undefined.
        if (startsWell && (text->front() != '+' || digits.front() != '-') && error == std::errc() &&
            ptr == end) {
            return number;
        }
    }
    throw ReplyFailure("The reply's " + PathOf(key) + " is not a decimal integer in a string.");
}

ReplyReader ReplyReader::Child(std::string_view key) const {
    return ReplyReader(tree_, &Lookup(key), PathOf(key));
}

std::vector<ReplyReader> ReplyReader::Elements(std::string_view key) const {
    const auto& value = Lookup(key);
    if (!value.is_array()) {
        throw ReplyFailure("The reply's " + PathOf(key) + " is not an array.");
    }
    std::vector<ReplyReader> elements;
    elements.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        elements.push_back(ReplyReader(tree_, &value[i], PathOf(key) + "[" + std::to_string(i) + "]"));
    }
    return elements;
}

} // namespace bf
