#include "common/LineSplitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bf {
namespace {

// Everything the splitter yields for the chunks, with the unterminated rest (marked "<end>") last.
std::vector<std::string> Split(const std::vector<std::string>& chunks,
                               LineSplitter splitter = LineSplitter()) {
    std::vector<std::string> lines;
    for (const auto& chunk : chunks) {
        splitter.Append(chunk);
        while (const auto line = splitter.Next()) {
            lines.emplace_back(*line);
        }
    }
    if (const auto rest = splitter.Finish()) {
        lines.push_back(std::string(*rest) + "<end>");
    }
    return lines;
}

// The same stream fed one byte at a time.
std::vector<std::string> SplitBytewise(const std::string& stream) {
    std::vector<std::string> chunks;
    for (const char byte : stream) {
        chunks.emplace_back(1, byte);
    }
    return Split(chunks);
}

struct SplitCase {
    const char* name;
    std::string stream;
    std::vector<std::string> lines;
};

TEST(LineSplitter, TerminatorsMarksAndTheLastLine) {
    const std::vector<SplitCase> cases = {
        {"lf", "A\nB\n", {"A", "B"}},
        {"cr", "A\rB\r", {"A", "B"}},
        {"cr lf is one terminator", "A\r\nB\r\n", {"A", "B"}},
        {"lf cr is two", "A\n\rB\n", {"A", "", "B"}},
        {"cr cr is two", "A\r\rB\n", {"A", "", "B"}},
        {"empty lines", "\n\r\n\n", {"", "", ""}},
        {"unterminated last line", "A\nHALF", {"A", "HALF<end>"}},
        {"mark at the start skipped",
         "\xEF\xBB\xBF"
         "A\n",
         {"A"}},
        {"mark alone", "\xEF\xBB\xBF", {}},
        {"only one mark skipped",
         "\xEF\xBB\xBF\xEF\xBB\xBF"
         "A\n",
         {"\xEF\xBB\xBF"
          "A"}},
        {"mark later kept",
         "A\n\xEF\xBB\xBF"
         "B\n",
         {"A", "\xEF\xBB\xBF"
               "B"}},
        {"short stream like a mark is text", "\xEF\xBB", {"\xEF\xBB<end>"}},
        {"nul and non-ASCII bytes pass",
         std::string("A\0B \xC3\xA9\n", 7),
         {std::string("A\0B \xC3\xA9", 6)}},
        {"nothing", "", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Split({c.stream}), c.lines) << c.name;
        // Chunk borders must not matter: inside the mark, between CR and LF, anywhere.
        EXPECT_EQ(SplitBytewise(c.stream), c.lines) << c.name << " (byte by byte)";
    }
}

TEST(LineSplitter, CrLfSplitAcrossChunksStaysOneTerminator) {
    EXPECT_EQ(Split({"A\r", "\nB\n"}), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(Split({"A\r", "", "\n", "B\r", "C\n"}), (std::vector<std::string>{"A", "B", "C"}));
}

TEST(LineSplitter, LinesUpToTheLimitPassLongerOnesOverflow) {
    constexpr std::size_t limit = 64;
    const std::string atLimit(limit, 'x');
    {
        LineSplitter splitter(limit);
        EXPECT_EQ(Split({atLimit.substr(0, 10), atLimit.substr(10) + "\n", atLimit + "\r\n"}, splitter),
                  (std::vector<std::string>{atLimit, atLimit}));
    }
    {
        // One byte more without a terminator is enough to overflow; nothing follows it, not even at
        // the end of the stream.
        LineSplitter splitter(limit);
        splitter.Append("OK\n" + atLimit);
        EXPECT_EQ(splitter.Next(), "OK");
        EXPECT_FALSE(splitter.Next());
        EXPECT_FALSE(splitter.Overflowed());
        splitter.Append("y");
        EXPECT_FALSE(splitter.Next());
        EXPECT_TRUE(splitter.Overflowed());
        splitter.Append("\nNEXT\n");
        EXPECT_FALSE(splitter.Next());
        EXPECT_FALSE(splitter.Finish());
    }
    {
        // A terminated line over the limit overflows too.
        LineSplitter splitter(limit);
        splitter.Append(atLimit + "y\n");
        EXPECT_FALSE(splitter.Next());
        EXPECT_TRUE(splitter.Overflowed());
    }
    {
        // Bytes held back as a possible mark count against the limit at the end of the stream.
        LineSplitter splitter(1);
        splitter.Append("\xEF\xBB");
        EXPECT_FALSE(splitter.Next());
        EXPECT_FALSE(splitter.Finish());
        EXPECT_TRUE(splitter.Overflowed());
    }
    EXPECT_EQ(LineSplitter().MaxLineLength(), std::size_t{1} << 20);
}

TEST(LineSplitter, KeepsLinesIntactWhileTheBufferIsCompacted) {
    // Many chunks cut at odd places: the lines come out whole and in order, with mixed terminators
    // and with LF only until a late stretch of CR and CR LF (the LF-only stream takes a shorter path).
    for (const bool mixed : {true, false}) {
        std::string stream;
        std::vector<std::string> expected;
        for (int i = 0; i < 2000; ++i) {
            expected.push_back("LINE " + std::to_string(i) +
                               std::string(static_cast<std::size_t>(i % 37), 'z'));
            const bool anyTerminator = mixed || (i > 1500 && i < 1600);
            stream += expected.back() + (!anyTerminator ? "\n"
                                         : i % 3 == 0   ? "\r\n"
                                         : i % 3 == 1   ? "\n"
                                                        : "\r");
        }
        std::vector<std::string> chunks;
        for (std::size_t at = 0, size = 1; at < stream.size(); at += size, size = size % 97 + 13) {
            chunks.push_back(stream.substr(at, size));
        }
        EXPECT_EQ(Split(chunks), expected) << (mixed ? "mixed" : "LF only");
    }
}

// The reader receives straight into the room the splitter offers, usually getting less than it
// asked for; lines cut across receptions and the compaction between them come out whole.
TEST(LineSplitter, BytesReceivedIntoItsOwnRoomSplitLikeAppendedOnes) {
    LineSplitter splitter(10);
    std::vector<std::string> lines;
    const auto receive = [&](std::string_view bytes) {
        const auto room = splitter.Space(64);
        ASSERT_EQ(room.size(), 64u);
        std::copy(bytes.begin(), bytes.end(), room.begin());
        splitter.Commit(bytes.size());
        while (const auto line = splitter.Next()) {
            lines.emplace_back(*line);
        }
    };
    receive("\xEF\xBB\xBFPING\r");
    receive("\nSHOOT 3");
    receive(" 7\nHA");
    receive("");
    receive("LF\n");
    EXPECT_EQ(lines, (std::vector<std::string>{"PING", "SHOOT 3 7", "HALF"}));

    receive("12345678901"); // past the limit of 10
    EXPECT_TRUE(splitter.Overflowed());
    receive("OK\n");
    EXPECT_EQ(lines.size(), 3u);
    EXPECT_FALSE(splitter.Finish());
}

} // namespace
} // namespace bf
