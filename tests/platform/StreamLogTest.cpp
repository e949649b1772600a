/*
 * Writes lines through a StreamLog into a memory stream and compares the bytes that come out.
 * Bytes that could steer a terminal, start a new line or break the encoding must appear as visible
 * escapes, while valid text passes unchanged.
 */
#include "platform/StreamLog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace bf {
namespace {

using namespace std::string_literals;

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

} // namespace
} // namespace bf
