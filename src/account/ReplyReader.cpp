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
    bool tooDeep = false;
    json::parser_callback_t limit = nullptr;
    if (nestingLimit > 0) {
        // The callback sees each object or array start with the number of containers around it.
        limit = [&tooDeep, nestingLimit](int depth, json::parse_event_t event, json&) {
            if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) &&
                depth >= nestingLimit) {
                tooDeep = true;
                return false;
            }
            return true;
        };
    }
    auto tree = std::make_shared<json>(json::parse(text, limit, /*allow_exceptions=*/false));
    if (tooDeep) {
        throw ReplyFailure(TooDeep(nestingLimit));
    }
    if (tree->is_discarded() || !tree->is_object()) {
        throw ReplyFailure(NotAnObject());
    }
    const json* root = tree.get();
    return ReplyReader(std::move(tree), root, "");
}

std::string ReplyReader::PathOf(std::string_view key) const {
    return path_ + (path_.empty() ? "" : ".") + "\"" + std::string(key) + "\"";
}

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
