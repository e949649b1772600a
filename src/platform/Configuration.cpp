#include "platform/Configuration.h"

#include "BuildConfig.h"
#include "platform/Log.h"
#include "platform/UserConfigDirectory.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <utility>

namespace bf {

namespace {

// The white space CLI11's reader trims.
constexpr std::string_view WhiteSpace = " \t\r\v\f";

std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(WhiteSpace);
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(WhiteSpace);
    return text.substr(first, last - first + 1);
}

// Shortest text that reads back as the same double, for log lines ("10", "2.5").
std::string NumberText(double value) {
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : std::to_string(value);
}

// A value in double or single quotes, without them (CLI11's rule: one pair, nothing inside changed).
std::string Unquote(std::string_view text) {
    if (text.size() > 1 && (text.front() == '"' || text.front() == '\'') && text.front() == text.back()) {
        text = text.substr(1, text.size() - 2);
    }
    return std::string(text);
}

// One "key = value" line as the server's configuration reader (CLI11's) reads it: a value in
// double or single quotes stands without them, so does a key without a "."; a key under a [section]
// is "section.key". Unlike the server's files, a "#" after the value is part of it and commas do not
// split it, so files written before, which knew neither, read as they always did.
std::pair<std::string, std::string> ReadPair(const std::string& section, std::string_view line) {
    // A newline never stands inside a line: as the comment and array characters it turns both off.
    CLI::ConfigBase reader;
    reader.comment('\n');
    reader.arrayBounds('\n', '\n');
    reader.arrayDelimiter('\n');
    std::istringstream in((section.empty() ? std::string() : "[" + section + "]\n") + std::string(line));
    std::optional<std::pair<std::string, std::string>> pair;
    for (const auto& item : reader.from_config(in)) {
        // Section starts and ends come as "++" and "--" items.
        if (item.name == "++" || item.name == "--") {
            continue;
        }
        std::string key;
        for (const auto& parent : item.parents) {
            key += parent + ".";
        }
        pair.emplace(key + item.name, item.inputs.empty() ? std::string() : item.inputs.back());
    }
    if (pair) {
        return *pair;
    }
    // CLI11 leaves out a line under three characters ("a="), a key named "++" or "--", and keys of
    // more than 255 parts; the same rules by hand.
    const auto equals = line.find('=');
    const auto key = Trim(line.substr(0, equals));
    return {(section.empty() ? "" : section + ".") +
                (key.find('.') == std::string_view::npos ? Unquote(key) : std::string(key)),
            Unquote(Trim(line.substr(equals + 1)))};
}
} // namespace

std::string Configuration::ApplicationVersion() const {
    const std::string configured = GetString(Version);
    const bool usable = !configured.empty() && std::none_of(configured.begin(), configured.end(), [](char c) {
        // The cast matters where char is signed: bytes from 0x80 up would be negative there and
        // count as control characters.
        return static_cast<unsigned char>(c) <= ' ' || c == 0x7f;
    });
    return usable ? configured : std::string(build::Version);
}

Configuration Configuration::Defaults() {
    Configuration config;
    config.Set(ServerHost, build::ServerHost);
    config.Set(ServerPort, std::to_string(build::ServerPort));
    config.Set(ServerThumbprint, build::ServerThumbprint);
    config.Set(ServerConnectTimeoutSeconds, "10");
    config.Set(AccountServiceUrl, build::AccountServiceUrl);
    config.Set(DeviceRegistrationUrl, build::DeviceRegistrationUrl);
    config.Set(HttpCaBundle, "");
    config.Set(HttpConnectTimeoutSeconds, "10");
    config.Set(HttpTotalTimeoutSeconds, "30");
    config.Set(ServerWriteTimeoutSeconds, "10");
    config.Set(Version, build::Version);
    return config;
}

bool Configuration::LoadFile(const std::string& path, Log& log) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return false;
    }
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    LoadText(text, path, log);
    return true;
}

void Configuration::LoadText(std::string_view text, std::string_view source, Log& log) {
    // Some editors start a UTF-8 file with a byte order mark; left in, it would become part of the
    // first key, and that setting would be silently lost.
    constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
    if (text.starts_with(ByteOrderMark)) {
        text.remove_prefix(ByteOrderMark.size());
    }
    int number = 0;
    std::string section;
    while (!text.empty()) {
        ++number;
        const auto end = text.find('\n');
        const auto line = Trim(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == '#' || line.front() == ';') {
            continue;
        }
        if (line.front() == '[' && line.back() == ']') {
            auto name = line.substr(1, line.size() - 2);
            // TOML's [[name]] names the same section.
            if (name.size() > 1 && name.front() == '[' && name.back() == ']') {
                name = name.substr(1, name.size() - 2);
            }
            section = std::string(name);
            // CLI11 names the keys before any header, and under [default], without a section.
            std::string lower = section;
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char c) { return std::tolower(c); });
            if (lower == "default") {
                section.clear();
            }
            continue;
        }
        const auto equals = line.find('=');
        if (equals == std::string_view::npos || Trim(line.substr(0, equals)).empty()) {
            log.Write("Configuration: ignoring line " + std::to_string(number) + " of " +
                      std::string(source) + ": expected key = value");
            continue;
        }
        auto [key, value] = ReadPair(section, line);
        Set(key, std::move(value));
    }
}

std::vector<std::string> Configuration::ApplyArguments(const std::vector<std::string>& arguments, Log& log) {
    std::vector<std::string> rest;
    // Arguments take effect from left to right. A "--config" or "--set" standing last has no value
    // and is returned with the unrecognised ones.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const auto& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (argument == "--config" && hasValue) {
            const auto& path = arguments[++i];
            if (!LoadFile(path, log)) {
                log.Write("Configuration: cannot read " + path);
            }
        } else if (argument == "--set" && hasValue) {
            const auto& pair = arguments[++i];
            const auto equals = pair.find('=');
            if (equals == std::string::npos) {
                log.Write("Configuration: --set expects key=value, got " + pair);
                continue;
            }
            // The key is trimmed but the value is kept exactly as given, spaces included, unlike
            // in a file.
            Set(Trim(std::string_view(pair).substr(0, equals)), pair.substr(equals + 1));
        } else {
            rest.push_back(argument);
        }
    }
    return rest;
}

std::string Configuration::DefaultFilePath() {
    return (UserConfigDirectory() / "brinefleet.conf").string();
}

void Configuration::Set(std::string_view key, std::string value) {
    values_[std::string(key)] = std::move(value);
}

std::optional<std::string> Configuration::Find(std::string_view key) const {
    const auto found = values_.find(key);
    if (found == values_.end()) {
        return std::nullopt;
    }
    return found->second;
}

// The fallback is for a missing key only; a key set to an empty value returns that empty text.
std::string Configuration::GetString(std::string_view key, std::string_view fallback) const {
    return Find(key).value_or(std::string(fallback));
}

int Configuration::GetInt(std::string_view key, int fallback) const {
    const auto text = Find(key);
    if (!text) {
        return fallback;
    }
    int value = 0;
    const auto* end = text->data() + text->size();
    const auto [ptr, error] = std::from_chars(text->data(), end, value);
    // The whole text must be a number that fits an int: "12x" leaves ptr at 'x', and an overflow
    // sets error, so both give the fallback.
    return error == std::errc() && ptr == end ? value : fallback;
}

double Configuration::GetDouble(std::string_view key, double fallback) const {
    const auto text = Find(key);
    // Empty text is caught first because strtod would convert nothing and leave end at the end of
    // the text, passing 0 as a valid reading.
    if (!text || text->empty()) {
        return fallback;
    }
    char* end = nullptr;
    const double value = std::strtod(text->c_str(), &end);
    return end == text->c_str() + text->size() ? value : fallback;
}

void Configuration::Refuse(std::string_view key, const std::string& value, const std::string& expected,
                           const std::string& fallback, Log& log) const {
    std::string entry(key);
    entry += '=';
    entry += value;
    // insert reports false for an entry already present, so a setting read repeatedly logs once,
    // while a different bad value for it logs again.
    if (!refused_.insert(entry).second) {
        return;
    }
    log.Write("Configuration: " + std::string(key) + " = \"" + value + "\" is not " + expected + "; using " +
              fallback);
}

double Configuration::GetSeconds(std::string_view key, double fallback, Log& log) const {
    const auto text = Find(key);
    if (!text || text->empty()) {
        return fallback;
    }
    char* end = nullptr;
    const double value = std::strtod(text->c_str(), &end);
    // Written as a comparison that nan fails, so nan is refused with the rest.
    const bool inRange = value >= MinimumSeconds && value <= MaximumSeconds;
    // Text after the number, as in "10s", stops end early and is refused; "0" falls below
    // MinimumSeconds, and "1e999" overflows to infinity.
    if (end != text->c_str() + text->size() || !std::isfinite(value) || !inRange) {
        Refuse(key, *text,
               "a number of seconds from " + NumberText(MinimumSeconds) + " to " + NumberText(MaximumSeconds),
               NumberText(fallback), log);
        return fallback;
    }
    return value;
}

long long Configuration::GetCount(std::string_view key, long long fallback, long long minimum,
                                  long long maximum, Log& log) const {
    const auto text = Find(key);
    // An empty value counts as not set and takes the fallback without a log line.
    if (!text || text->empty()) {
        return fallback;
    }
    long long value = 0;
    const auto* end = text->data() + text->size();
    const auto [ptr, error] = std::from_chars(text->data(), end, value);
    // from_chars reads whole digits only: "12.5" stops at the '.', and a number too big for long
    // long comes back as an error; both are refused like one outside the range.
    if (error != std::errc() || ptr != end || value < minimum || value > maximum) {
        Refuse(key, *text,
               "a whole number from " + std::to_string(minimum) + " to " + std::to_string(maximum),
               std::to_string(fallback), log);
        return fallback;
    }
    return value;
}

} // namespace bf
