/*
 * Converts single fields to values and cuts lines into views. The parsers trim white space first,
 * but quote the untrimmed field when they throw. Cut and Split copy no text, so their results last
 * only as long as the line's storage.
 */
#include "common/ProtocolFields.h"

#include <cctype>
#include <charconv>
#include <stdexcept>
#include <string>

namespace bf {

namespace {

std::string_view Trim(std::string_view text) {
    // std::isspace is undefined for negative values other than EOF, so the byte is cast to
    // unsigned char first.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return text;
}

} // namespace

int ProtocolFields::ParseInt(std::string_view field) {
    auto text = Trim(field);
    // std::from_chars takes a leading '-' but no '+', so the plus is removed here. "+-5" would
    // then pass as -5, which emptying the text prevents.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') {
            text = {};
        }
    }
    int value = 0;
    const auto* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    // A ptr short of end means trailing text, as in "12a"; a value beyond int's range sets error.
    if (text.empty() || error != std::errc() || ptr != end) {
        throw std::invalid_argument("not an integer: \"" + std::string(field) + "\"");
    }
    return value;
}

bool ProtocolFields::ParseBool(std::string_view field) {
    const auto text = Trim(field);
    std::string lower(text);
    for (auto& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (lower == "true") {
        return true;
    }
    if (lower == "false") {
        return false;
    }
    throw std::invalid_argument("not a boolean: \"" + std::string(field) + "\"");
}

ProtocolFields::CutLine ProtocolFields::Cut(std::string_view line) {
    const auto space = line.find(' ');
    if (space == std::string_view::npos) {
        return {line, std::nullopt};
    }
    return {line.substr(0, space), line.substr(space + 1)};
}

std::vector<std::string_view> ProtocolFields::Split(std::string_view text) {
    std::vector<std::string_view> fields;
    ForEachField(text, [&](std::string_view field) { fields.push_back(field); });
    return fields;
}

} // namespace bf
