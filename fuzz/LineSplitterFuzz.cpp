// libFuzzer target: feeds the input to LineSplitter in chunks chosen by the input itself (copied in,
// or received into the room it offers) and checks the result against a plain one-pass reading of
// the same bytes, then checks that every line cut into its fields puts back together into the same
// line.
#include "common/LineSplitter.h"
#include "net/NetworkEventArgsBase.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Outcome {
    std::vector<std::string> lines;
    bool overflowed = false;
    bool operator==(const Outcome&) const = default;
};

// The whole stream at once, one byte after the other.
Outcome Reference(std::string_view stream, std::size_t limit) {
    Outcome outcome;
    if (stream.starts_with("\xEF\xBB\xBF")) {
        stream.remove_prefix(3);
    }
    std::string line;
    for (std::size_t i = 0; i < stream.size(); ++i) {
        const char byte = stream[i];
        if (byte == '\n' || byte == '\r') {
            if (line.size() > limit) {
                outcome.overflowed = true;
                return outcome;
            }
            outcome.lines.push_back(line);
            line.clear();
            if (byte == '\r' && i + 1 < stream.size() && stream[i + 1] == '\n') {
                ++i;
            }
        } else {
            line += byte;
        }
    }
    if (line.size() > limit) {
        outcome.overflowed = true;
    } else if (!line.empty()) {
        outcome.lines.push_back(line);
    }
    return outcome;
}

void CheckFields(std::string_view line) {
    const auto args = bf::NetworkEventArgsBase::FromLine(line);
    if (line.find(' ') == std::string_view::npos) {
        if (args.Command() != line || args.argsString() != line || !args.arguments().empty()) {
            std::abort();
        }
        return;
    }
    std::string joined;
    for (std::size_t i = 0; i < args.arguments().size(); ++i) {
        joined.append(i ? " " : "").append(args.arguments()[i]);
    }
    const std::string rebuilt = std::string(args.Command()) + " " + std::string(args.argsString());
    if (rebuilt != line || joined != args.argsString() ||
        args.Command().find(' ') != std::string_view::npos || args.Line() != line) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    // First byte: the line length limit; second: the seed of the chunk sizes.
    const std::size_t limit = data[0] % 64 + 1;
    unsigned chunkSeed = data[1];
    const std::string_view stream(reinterpret_cast<const char*>(data + 2), size - 2);

    bf::LineSplitter splitter(limit);
    Outcome chunked;
    for (std::size_t at = 0; at < stream.size();) {
        chunkSeed = chunkSeed * 1103515245u + 12345u;
        const std::size_t length =
            std::min<std::size_t>(stream.size() - at, (chunkSeed >> 16) % ((chunkSeed >> 30) == 0 ? 300 : 9));
        const auto chunk = stream.substr(at, length);
        if (chunkSeed & 0x100) {
            // As the reader does: ask for more room than arrives, then add what arrived.
            const auto space = splitter.Space(length + (chunkSeed >> 24));
            std::copy(chunk.begin(), chunk.end(), space.begin());
            splitter.Commit(chunk.size());
        } else {
            splitter.Append(chunk);
        }
        at += length;
        while (const auto line = splitter.Next()) {
            chunked.lines.emplace_back(*line);
        }
    }
    if (const auto rest = splitter.Finish()) {
        chunked.lines.emplace_back(*rest);
    }
    chunked.overflowed = splitter.Overflowed();

    if (!(chunked == Reference(stream, limit))) {
        std::abort();
    }
    for (const auto& line : chunked.lines) {
        CheckFields(line);
    }
    return 0;
}
