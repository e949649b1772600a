/*
 * Checks that ReplyMask::Mask replaces session values and given secrets in a text with a fixed
 * placeholder before the text can be logged. The text may be JSON, a posted form, HTML or a broken
 * mixture, so the cases go well beyond what a JSON parser accepts. One table compares exact
 * output, and a second test feeds extremely deep nesting.
 */
#include "account/ReplyMask.h"

#include <gtest/gtest.h>

namespace bf {
namespace {

struct MaskCase {
    const char* what;
    std::string text;
    // Given in plain form; finding the JSON-escaped, form-encoded and percent-encoded spellings is
    // left to Mask.
    std::vector<std::string> secrets;
    std::string masked;
};

TEST(ReplyMask, EverySessionValueAndEverySecretBecomesTheSamePlaceholder) {
    const std::vector<MaskCase> cases{
        {"plain", R"({"session":"abc","points":3})", {}, R"({"session":"***","points":3})"},
        {"blanks and escapes", "{ \"session\" :\t\"a\\\"b\\\\\" }", {}, "{ \"session\" :\t\"***\" }"},
        {"length hidden",
         R"({"session":"x"} {"session":"a-very-long-session-string"})",
         {},
         R"({"session":"***"} {"session":"***"})"},
        {"nested and repeated",
         R"({"a":{"session":"s1"},"list":[{"session":"s2"}]})",
         {},
         R"({"a":{"session":"***"},"list":[{"session":"***"}]})"},
        {"not a string",
         R"({"session":12345,"x":{"session":{"k":"v"}}})",
         {},
         R"({"session":"***","x":{"session":"***"}})"},
        {"escaped key", R"({"sess\u0069on":"abc"})", {}, R"({"sess\u0069on":"***"})"},
        {"session as a value is left alone",
         R"({"error":"session","note":"no session here"})",
         {},
         R"({"error":"session","note":"no session here"})"},
        {"echoed session value",
         R"({"session":"tok123","error":"tok123 expired"})",
         {},
         R"({"session":"***","error":"*** expired"})"},
        {"HTML page", "<p>\"session\": \"abc\" and more</p>", {}, "<p>\"session\": \"***\" and more</p>"},
        {"cut short", R"({"session":"abc)", {}, R"({"session":"***")"},
        {"secret in plain and escaped forms",
         R"({"error":"pw p/w\"1 and p\/w\"1"})",
         {"p/w\"1"},
         R"({"error":"pw *** and ***"})"},
        {"non-ASCII secret escaped by the server",
         R"({"e":"caf\u00e9!"})",
         {"caf\xC3\xA9!"},
         R"({"e":"***"})"},
        {"session inside a session value",
         R"({"session":{"session":"tok9","x":["session",{"session":"s2"}]},"echo":"tok9 s2"})",
         {},
         R"({"session":"***","echo":"*** ***"})"},
        {"session inside an unclosed session value",
         R"({"session":["a",{"session":"tok9"}, "echo tok9")",
         {},
         R"({"session":"***")"},
        {"secret echoed form-URL-encoded",
         "400 Bad Request email=a%40b&password=Hunter2%2F%C3%B6+x&x=1",
         {"Hunter2/\xC3\xB6 x"},
         "400 Bad Request email=a%40b&password=***&x=1"},
        {"secret echoed percent-encoded in lowercase",
         "pw=Hunter2%2f%c3%b6%20x!",
         {"Hunter2/\xC3\xB6 x"},
         "pw=***!"},
        {"secret in uppercase JSON escapes",
         R"({"e":"Hunter2\u002F\u00F6 x"})",
         {"Hunter2/\xC3\xB6 x"},
         R"({"e":"***"})"},
        {"secret as JSON holding a form echo", R"({"e":"p=a%2B\u0062"})", {"a+b"}, R"({"e":"p=***"})"},
        {"a stray quote before the JSON",
         R"(Notice: can't "x {"session":"tok-1"} tok-1)",
         {},
         R"(Notice: can't "x {"session":"***"} ***)"},
        {"session inside an escaped JSON text",
         R"(x" {\"session\":\"tok-2\"})",
         {},
         R"(x" {\"session\":\"***\"})"},
        {"session field of an echoed form",
         "Bad Request email=a&session=tok%2F3 done",
         {},
         "Bad Request email=a&session=*** done"},
        {"empty secrets mask nothing", R"({"a":"b"})", {""}, R"({"a":"b"})"},
        {"nothing to mask", "", {}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReplyMask::Mask(c.text, c.secrets), c.masked) << c.what;
    }
}

TEST(ReplyMask, SessionValuesNestedInSessionValuesAreMaskedInLinearTime) {
    // The text grows to about 600,000 characters, so scanning the rest again at each level would
    // take billions of steps.
    constexpr int depth = 50000;
    std::string text;
    for (int k = 0; k < depth; ++k) {
        text += R"({"session":)";
    }
    // The innermost string is repeated after the closing braces, to show that a value found at the
    // deepest level is still masked outside. The outermost value swallows all the inner objects,
    // leaving one pair of braces.
    text += R"("deep-one")" + std::string(depth, '}') + R"( "deep-one")";
    EXPECT_EQ(ReplyMask::Mask(text), R"({"session":"***"} "***")");
}

} // namespace
} // namespace bf
