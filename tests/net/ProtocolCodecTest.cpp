/*
 * Pins how text is form-encoded and decoded back, and how integers and booleans are read from
 * text. Bad input is treated differently by the two: decoding keeps a malformed escape as literal
 * text, while the parsers throw std::invalid_argument.
 */
#include "common/FormUrlCodec.h"
#include "common/ProtocolFields.h"

#include <gtest/gtest.h>

namespace bf {
namespace {

// Encoding works on UTF-8 bytes, so ü (C3 BC) becomes %C3%BC. A space becomes +, so a literal +
// has to become %2B or it would decode as a space.
TEST(FormUrlCodec, EncodesEveryByteButTheKeptOnesAndDecodesBack) {
    struct Case {
        std::string text;
        std::string encoded;
    };
    const Case cases[] = {
        {"hello world", "hello+world"},
        {"Grüße, Åsa!", "Gr%C3%BC%C3%9Fe%2C+%C3%85sa!"},
        {"a-b_c.d*e(f)g", "a-b_c.d*e(f)g"},
        {"100% + ~", "100%25+%2B+%7E"},
        {"line\nbreak:colon", "line%0Abreak%3Acolon"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormUrlCodec::Encode(c.text), c.encoded) << c.text;
        EXPECT_EQ(FormUrlCodec::Decode(c.encoded), c.text) << c.encoded;
    }
}

TEST(FormUrlCodec, MalformedEscapesStayAsTheyStand) {
    EXPECT_EQ(FormUrlCodec::Decode("100%"), "100%");
    EXPECT_EQ(FormUrlCodec::Decode("%4"), "%4");
    // A bad escape does not stop the decoding: %zz is kept, then %41 still becomes A.
    EXPECT_EQ(FormUrlCodec::Decode("%zz%41"), "%zzA");
    EXPECT_EQ(FormUrlCodec::Decode("%e2%82%ac"), "€") << "lower-case hexadecimal digits decode too";
}

TEST(ProtocolFields, IntegersAndBooleansAreReadStrictly) {
    EXPECT_EQ(ProtocolFields::ParseInt("42"), 42);
    EXPECT_EQ(ProtocolFields::ParseInt(" -7 "), -7);
    EXPECT_EQ(ProtocolFields::ParseInt("+3"), 3);
    EXPECT_EQ(ProtocolFields::ParseInt("\t2147483647"), 2147483647);
    // 2147483648 is one above the largest 32-bit int and must throw, not wrap.
    for (const char* bad : {"", " ", "4x", "0x10", "1.5", "+-1", "2147483648", "--1", "1 2"}) {
        EXPECT_THROW(ProtocolFields::ParseInt(bad), std::invalid_argument) << '"' << bad << '"';
    }
    EXPECT_TRUE(ProtocolFields::ParseBool("True"));
    EXPECT_TRUE(ProtocolFields::ParseBool(" TRUE "));
    EXPECT_FALSE(ProtocolFields::ParseBool("false"));
    for (const char* bad : {"", "1", "yes", "Truee", "T"}) {
        EXPECT_THROW(ProtocolFields::ParseBool(bad), std::invalid_argument) << '"' << bad << '"';
    }
}

} // namespace
} // namespace bf
