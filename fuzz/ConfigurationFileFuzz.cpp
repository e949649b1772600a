// libFuzzer target: the configuration file's reader. The input is a file's text. The values read
// must be those of a reading of its lines by hand ("#" and ";" comments, [section] headers, the last
// of a key wins; each "key = value" pair as CLI11's reader takes that one line), each line it refuses
// must be logged once with its number, and the values written back as a file (quoted) must read back
// the same, with no line refused. Every value is also read as a number, as the program does.
#include "platform/Configuration.h"
#include "platform/Log.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

[[noreturn]] void Fail(const std::string& what, std::string_view detail = {}) {
    std::fprintf(stderr, "ConfigurationFileFuzz: %s\n  %.*s\n", what.c_str(), static_cast<int>(detail.size()),
                 detail.data());
    std::abort();
}

class CollectingLog : public bf::Log {
public:
    void Write(std::string_view line) override { lines.emplace_back(line); }
    std::vector<std::string> lines;
};

struct Reading {
    std::map<std::string, std::string> values;
    std::vector<int> refusedLines;
};

bool Blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trimmed(std::string_view text);

std::string Unquoted(std::string_view text) {
    if (text.size() > 1 && (text.front() == '"' || text.front() == '\'') && text.front() == text.back()) {
        text = text.substr(1, text.size() - 2);
    }
    return std::string(text);
}

// The pair of one line under a section, as CLI11's reader (comments and arrays off) gives it; by the
// same rules by hand for the lines it leaves out.
std::pair<std::string, std::string> Pair(const std::string& section, std::string_view line) {
    CLI::ConfigBase reader;
    reader.comment('\n');
    reader.arrayBounds('\n', '\n');
    reader.arrayDelimiter('\n');
    std::istringstream in((section.empty() ? std::string() : "[" + section + "]\n") + std::string(line));
    std::optional<std::pair<std::string, std::string>> pair;
    for (const auto& item : reader.from_config(in)) {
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
    const auto equals = line.find('=');
    const auto key = Trimmed(line.substr(0, equals));
    return {(section.empty() ? "" : section + ".") +
                (key.find('.') == std::string_view::npos ? Unquoted(key) : std::string(key)),
            Unquoted(Trimmed(line.substr(equals + 1)))};
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && Blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && Blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

Reading Read(std::string_view text) {
    Reading reading;
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    int number = 0;
    std::string section;
    std::size_t start = 0;
    while (start < text.size()) {
        ++number;
        auto end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const auto line = Trimmed(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == '#' || line[0] == ';') {
            continue;
        }
        if (line.front() == '[' && line.back() == ']') {
            auto name = line.substr(1, line.size() - 2);
            if (name.size() > 1 && name.front() == '[' && name.back() == ']') {
                name = name.substr(1, name.size() - 2);
            }
            section = std::string(name);
            std::string lower = section;
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char c) { return std::tolower(c); });
            if (lower == "default") {
                section.clear();
            }
            continue;
        }
        const auto equals = line.find('=');
        const auto key =
            equals == std::string_view::npos ? std::string_view() : Trimmed(line.substr(0, equals));
        if (key.empty()) {
            reading.refusedLines.push_back(number);
            continue;
        }
        auto [name, value] = Pair(section, line);
        reading.values[name] = value;
    }
    return reading;
}

void Check(const bf::Configuration& config, const CollectingLog& log, const Reading& expected,
           std::string_view source) {
    for (const auto& [key, value] : expected.values) {
        const auto found = config.Find(key);
        if (!found || *found != value) {
            Fail("the value of \"" + key + "\" is not the file's", found.value_or("<none>"));
        }
        // The program reads its settings as numbers too; neither reading may fault.
        (void)config.GetInt(key, 0);
        (void)config.GetDouble(key, 0);
    }
    if (log.lines.size() != expected.refusedLines.size()) {
        Fail("not one log line per refused line: " + std::to_string(log.lines.size()) + " for " +
             std::to_string(expected.refusedLines.size()));
    }
    for (std::size_t i = 0; i < log.lines.size(); ++i) {
        const std::string named =
            "line " + std::to_string(expected.refusedLines[i]) + " of " + std::string(source);
        if (log.lines[i].find(named) == std::string::npos) {
            Fail("a refused line is logged without its number", log.lines[i]);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Reading expected = Read(text);

    bf::Configuration config;
    CollectingLog log;
    config.LoadText(text, "fuzz.conf", log);
    Check(config, log, expected, "fuzz.conf");

    // A byte order mark is dropped only at the very start of a file, so a key that begins with one
    // (possible anywhere else) is written after a comment line to come back as it was.
    // Values go back in quotes, which the reader takes off (one pair, whatever stands inside). Keys
    // go back as they stand, those a line could not hold as its key aside (a comment's or a
    // header's first character, quotes, white space at either end, a last "." that CLI11 drops).
    std::string written = "# written back\n";
    std::map<std::string, std::string> writable;
    for (const auto& [key, value] : expected.values) {
        if (key.empty() || key.find_first_of("\"'=") != std::string::npos || key[0] == '#' || key[0] == ';' ||
            key[0] == '[' || Trimmed(key) != key || key.back() == '.') {
            continue;
        }
        writable[key] = value;
        written += key + " = \"" + value + "\"\n";
    }
    bf::Configuration reread;
    CollectingLog rereadLog;
    reread.LoadText(written, "written.conf", rereadLog);
    Check(reread, rereadLog, Reading{writable, {}}, "written.conf");
    return 0;
}
