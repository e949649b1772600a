/*
 * Pins down the UTF-8 helpers byte by byte: validation of whole texts, decoding of the first
 * sequence, encoding of one code point and counting of characters. Decoder and encoder are checked
 * against fixed bytes or against each other at the edges of each length. Expected values are
 * written as hex escapes, so the tests do not depend on the source file's encoding.
 */
#include "common/Utf8.h"

#include <gtest/gtest.h>

#include <ios>
#include <string>
#include <utility>

namespace bf {
namespace {

TEST(Utf8, AcceptsWellFormedTextOnly) {
    struct Case {
        const char* what;
        std::string text;
        bool valid;
    };
    // The literal is split before "e" because a hex escape takes in every hex digit that follows.
    // Overlong forms spell a small value in too many bytes: C0 AF and E0 80 AF both carry 2F, the
    // slash. F4 8F BF BF is 10FFFF, while F4 90 80 80 would be 110000; ED A0 80 would be the
    // surrogate D800.
    const Case cases[] = {
        {"empty", "", true},
        {"ASCII", "plain", true},
        {"two, three and four bytes",
         "Gr\xC3\xBC\xC3\x9F"
         "e \xE2\x9A\x93 \xF0\x9F\x9A\xA2",
         true},
        {"the last code point", "\xF4\x8F\xBF\xBF", true},
        {"a stray continuation byte", "\x80", false},
        {"cut short", "\xC3", false},
        {"cut short at the end", "\xF0\x9F\x9A", false},
        {"a bad continuation byte", "ok\xC3(", false},
        {"overlong \"/\" in two bytes", "\xC0\xAF", false},
        {"overlong in three bytes", "\xE0\x80\xAF", false},
        {"overlong in four bytes", "\xF0\x8F\xBF\xBF", false},
        {"a surrogate", "\xED\xA0\x80", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
        {"a byte never used", "\xFF", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8::IsValid(c.text), c.valid) << c.what;
    }
}

TEST(Utf8, SequenceLengthReadsOnlyTheFirstSequenceAndItsCodePoint) {
    struct Case {
        std::string text;
        std::size_t length;
        char32_t code;
    };
    // The bytes after the first sequence, even an invalid FF, must not change the answer. C3 A9
    // gives 3 * 64 + 41 = 233, which is E9.
    const Case cases[] = {
        {"A\xFF", 1, U'A'},
        {"\xC3\xA9z", 2, U'\u00E9'},
        {"\xE2\x9A\x93", 3, U'\u2693'},
        {"\xF0\x9F\x9A\xA2\x80", 4, U'\U0001F6A2'},
    };
    for (const auto& c : cases) {
        char32_t code = 0;
        EXPECT_EQ(Utf8::SequenceLength(c.text, code), c.length) << testing::PrintToString(c.text);
        EXPECT_EQ(code, c.code) << testing::PrintToString(c.text);
    }
    char32_t code = 0;
    // Length zero is the answer both for no text and for a sequence cut short.
    EXPECT_EQ(Utf8::SequenceLength("", code), 0u);
    EXPECT_EQ(Utf8::SequenceLength("\xE2\x9A", code), 0u);
}

// Every length's first and last code point, and those either side of the surrogates, encode to
// the bytes the decoder reads back as that code point and length.
TEST(Utf8, AppendWritesWhatSequenceLengthReadsBack) {
    const std::pair<char32_t, std::size_t> cases[] = {
        {0x00, 1},   {0x7F, 1},   {0x80, 2},   {0x7FF, 2},   {0x800, 3},
        {0xD7FF, 3}, {0xE000, 3}, {0xFFFF, 3}, {0x10000, 4}, {0x10FFFF, 4},
    };
    for (const auto& [point, length] : cases) {
        std::string text;
        Utf8::Append(text, point);
        char32_t code = 0;
        // Code point 0 must add one real zero byte, so the size is taken from the string and not
        // from a terminator. The cast makes the code point print as a number.
        EXPECT_EQ(text.size(), length) << std::hex << static_cast<unsigned>(point);
        EXPECT_EQ(Utf8::SequenceLength(text, code), length) << std::hex << static_cast<unsigned>(point);
        EXPECT_EQ(code, point);
    }
}

// Field limits count characters: a character of two, three or four bytes counts once.
TEST(Utf8, CharacterCountCountsCodePointsNotBytes) {
    EXPECT_EQ(Utf8::CharacterCount(""), 0u);
    EXPECT_EQ(Utf8::CharacterCount("Asa"), 3u);
    // Four bytes but three characters; the next line has seven bytes and two characters.
    EXPECT_EQ(Utf8::CharacterCount("\xC3\x85sa"), 3u);                   // Åsa
    EXPECT_EQ(Utf8::CharacterCount("\xE2\x82\xAC\xF0\x9F\x9A\xA2"), 2u); // euro sign, ship
    // Continuation bytes have the top bits 10: 85 is 10000101, whereas C3 starts with 11 and A
    // with 0.
    EXPECT_TRUE(Utf8::IsContinuationByte('\x85'));
    EXPECT_FALSE(Utf8::IsContinuationByte('\xC3'));
    EXPECT_FALSE(Utf8::IsContinuationByte('A'));
}

} // namespace
} // namespace bf
