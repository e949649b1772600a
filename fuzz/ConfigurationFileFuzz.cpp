// libFuzzer target: the configuration file's reader. The input is a file's text. The values read
// must be those of a plain reading of its "key = value" lines (the last of a key wins), each line
// it refuses must be logged once with its number, and the values written back as a file must read
// back the same, with no line refused. Every value is also read as a number, as the program does.
#include "platform/Configuration.h"
#include "platform/Log.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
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
    return c == ' ' || c == '\t' || c == '\r';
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
    std::size_t start = 0;
    while (start < text.size()) {
        ++number;
        auto end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const auto line = Trimmed(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const auto equals = line.find('=');
        const auto key =
            equals == std::string_view::npos ? std::string_view() : Trimmed(line.substr(0, equals));
        if (key.empty()) {
            reading.refusedLines.push_back(number);
            continue;
        }
        reading.values[std::string(key)] = std::string(Trimmed(line.substr(equals + 1)));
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
    std::string written = "# written back\n";
    for (const auto& [key, value] : expected.values) {
        written += key + " = " + value + "\n";
    }
    bf::Configuration reread;
    CollectingLog rereadLog;
    reread.LoadText(written, "written.conf", rereadLog);
    Check(reread, rereadLog, Reading{expected.values, {}}, "written.conf");
    return 0;
}
