#include "platform/StreamLog.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

namespace bf {
namespace {

using namespace std::string_literals;
using namespace std::chrono_literals;

TEST(StreamLog, ControlBytesLineBreaksAndBrokenUtf8AreWrittenVisiblyOnOneLine) {
    struct Case {
        const char* what;
        std::string line;
        std::string written;
    };
    // A backslash already in the text is not doubled, as the first case shows. The CSI literal is
    // split after \x9B because the hex escape would otherwise swallow the "31" that follows.
    const Case cases[] = {
        {"plain text and UTF-8 stay", "Received chat message from ann: caf\xC3\xA9 \xF0\x9F\x9A\xA2 a\\nb",
         "Received chat message from ann: caf\xC3\xA9 \xF0\x9F\x9A\xA2 a\\nb"},
        {"terminal escape, bell and NUL", "x: \x1B[2J\x07"s + '\0' + "end", "x: \\x1B[2J\\x07\\x00end"},
        {"line breaks cannot forge a line", "WWW Ok!: {\"a\":1}\r\nCOMMAND GAME_RESULT True\n",
         "WWW Ok!: {\"a\":1}\\r\\nCOMMAND GAME_RESULT True\\n"},
        {"tab and DEL", "a\tb\x7F", "a\\tb\\x7F"},
        {"C1 control (CSI)",
         "a\xC2\x9B"
         "31m",
         "a\\xC2\\x9B31m"},
        {"invalid UTF-8: stray, overlong, surrogate, cut short", "\xFF\x80 \xC0\xAF \xED\xA0\x80 \xE2\x82",
         "\\xFF\\x80 \\xC0\\xAF \\xED\\xA0\\x80 \\xE2\\x82"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
    };
    for (const auto& c : cases) {
        char* buffer = nullptr;
        std::size_t size = 0;
        std::FILE* stream = open_memstream(&buffer, &size);
        ASSERT_NE(stream, nullptr);
        {
            StreamLog log(stream);
            log.Write(c.line);
        }
        // Closing flushes the stream and brings buffer and size up to date, so they are read only
        // after it. The buffer then belongs to the caller, who must free it.
        std::fclose(stream);
        const std::string out(buffer, size);
        std::free(buffer);
        EXPECT_EQ(out, c.written + "\n") << c.what;
    }
}

// A pipe whose write end is the log's stream; the test reads the other end when it chooses.
struct LogPipe {
    int fds[2] = {-1, -1};
    std::FILE* stream = nullptr;

    LogPipe() {
        if (::pipe(fds) != 0) {
            throw std::runtime_error("no pipe");
        }
        stream = ::fdopen(fds[1], "w");
    }
    ~LogPipe() {
        if (stream) {
            std::fclose(stream);
        }
        ::close(fds[0]);
    }

    // What arrives within the wait, at most `bytes`.
    std::string Read(std::size_t bytes, std::chrono::milliseconds wait) {
        std::string got;
        const auto deadline = std::chrono::steady_clock::now() + wait;
        while (got.size() < bytes) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd entry{fds[0], POLLIN, 0};
            if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0) {
                break;
            }
            char buffer[65536];
            const auto count = ::read(fds[0], buffer, std::min(sizeof buffer, bytes - got.size()));
            if (count <= 0) {
                break;
            }
            got.append(buffer, static_cast<std::size_t>(count));
        }
        return got;
    }
};

TEST(StreamLog, WritingNeverWaitsForAStreamThatTakesNothingAndEveryLineArrivesInOrder) {
    LogPipe pipe;
    std::optional<StreamLog> log(std::in_place, pipe.stream);
    // 2 MiB is far more than a pipe holds; nobody reads it yet.
    std::string expected;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 2048; ++i) {
        const std::string line = std::to_string(i) + " " + std::string(1000, 'x');
        log->Write(line);
        expected += line + "\n";
    }
    // A write that waited for the stream would wait for ever (nothing reads it yet); the bound only
    // keeps a loaded machine's slow writes from failing the test.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s) << "a write waited for the stream";

    // Read while the log goes: its end writes out everything still waiting.
    std::string received;
    std::thread reader([&] { received = pipe.Read(expected.size(), 10s); });
    log.reset();
    reader.join();
    EXPECT_EQ(received.size(), expected.size());
    EXPECT_TRUE(received == expected) << "lines lost or out of order";
}

TEST(StreamLog, ALineReachesTheStreamWithinTheFlushIntervalWhileTheLogRuns) {
    LogPipe pipe;
    StreamLog log(pipe.stream);
    log.Write("first");
    EXPECT_EQ(pipe.Read(6, 2s), "first\n");
    log.Write("second");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(pipe.Read(7, 2s), "second\n");
    // Generous for a loaded machine; an unflushed stream would not deliver at all.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}

} // namespace
} // namespace bf
