/*
 * Pins down how ReplyReader turns a service reply into typed values. Parse accepts a JSON object
 * within an optional nesting limit, and the reads that follow are lenient about a wrong type but
 * strict about a missing key. Failures arrive as ReplyFailure, whose text names the path to the
 * value, and the tests compare that text exactly in most places.
 */
#include "account/ReplyReader.h"
#include "account/ReplyFailure.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace bf {
namespace {

// Turns a throw into a text that can be compared. An action that does not throw gives a marker
// instead, and an exception of another type passes through and fails the test.
std::string FailureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const ReplyFailure& failure) {
        return failure.what();
    }
    return "(no failure)";
}

TEST(ReplyReader, ValuesOfAnotherTypeReadAsFalseZeroOrAbsent) {
    const auto reply = ReplyReader::Parse(R"({"t":true,"f":false,"one":1,"s":"text","n":null,"o":{},"a":[1],
        "neg":-7.9,"pos":7.9,"big":1e12,"small":-1e12,"huge":18446744073709551615,"zero":0})");
    EXPECT_TRUE(reply.Bool("t"));
    // There is no truthiness: the number 1 and a non-empty string read as false too.
    for (const auto* key : {"f", "one", "s", "n", "o", "a"}) {
        EXPECT_FALSE(reply.Bool(key)) << key;
    }
    EXPECT_EQ(reply.Int("one"), 1);
    EXPECT_EQ(reply.Int("neg"), -7);
    EXPECT_EQ(reply.Int("pos"), 7);
    // Numbers outside the range of int stop at its limits instead of wrapping. The "huge" value is
    // the largest unsigned 64-bit number, which would become -1 if it were narrowed carelessly.
    EXPECT_EQ(reply.Int("big"), std::numeric_limits<int>::max());
    EXPECT_EQ(reply.Int("small"), std::numeric_limits<int>::min());
    EXPECT_EQ(reply.Int("huge"), std::numeric_limits<int>::max());
    for (const auto* key : {"t", "s", "n", "o", "a"}) {
        EXPECT_EQ(reply.Int(key), 0) << key;
    }
    EXPECT_EQ(reply.Text("s"), "text");
    for (const auto* key : {"t", "one", "n", "o", "a"}) {
        EXPECT_FALSE(reply.Text(key)) << key;
    }
}

TEST(ReplyReader, MissingKeysAndUnreadableValuesFailWithTheirPath) {
    const auto reply =
        ReplyReader::Parse(R"({"n":5,"o":{"k":1},"list":[{"avatar":"12"},{"avatar":12},"x"]})");
    EXPECT_EQ(FailureOf([&] { reply.Bool("hasError"); }), "The reply lacks \"hasError\".");
    EXPECT_EQ(FailureOf([&] { reply.Child("o").Text("missing"); }), "The reply lacks \"o\".\"missing\".");
    // Here "n" is the number 5, so the failure names the key looked up inside it, not the wrong
    // type of "n".
    EXPECT_EQ(FailureOf([&] { reply.Child("n").Int("k"); }), "The reply lacks \"n\".\"k\".");
    EXPECT_EQ(FailureOf([&] { reply.RequiredText("n"); }), "The reply's \"n\" is not a string.");
    EXPECT_EQ(FailureOf([&] { reply.Elements("o"); }), "The reply's \"o\" is not an array.");
    const auto list = reply.Elements("list");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].DecimalText("avatar"), 12);
    // The reverse of the lenient reads: a bare number is refused because DecimalText wants the
    // digits inside a string.
    EXPECT_EQ(FailureOf([&] { list[1].DecimalText("avatar"); }),
              "The reply's \"list\"[1].\"avatar\" is not a decimal integer in a string.");
    EXPECT_EQ(FailureOf([&] { list[2].Int("points"); }), "The reply lacks \"list\"[2].\"points\".");
}

TEST(ReplyReader, DecimalTextsAreASignAndDigitsWithinTheIntegerRange) {
    // No expected value means the read must fail. 2147483648 is one above the largest int and is
    // refused here, whereas Int would limit it.
    const std::vector<std::pair<std::string, std::optional<int>>> cases{
        {"0", 0},
        {"42", 42},
        {"-3", -3},
        {"+5", 5},
        {"2147483647", std::numeric_limits<int>::max()},
        {"-2147483648", std::numeric_limits<int>::min()},
        {"2147483648", {}},
        {"", {}},
        {" 1", {}},
        {"1 ", {}},
        {"1.5", {}},
        {"0x10", {}},
        {"-", {}},
        {"+-1", {}},
        {"++1", {}},
        {"1e3", {}},
    };
    for (const auto& [text, expected] : cases) {
        const auto reply = ReplyReader::Parse("{\"v\":\"" + text + "\"}");
        if (expected) {
            EXPECT_EQ(reply.DecimalText("v"), *expected) << text;
        } else {
            EXPECT_NE(FailureOf([&] { reply.DecimalText("v"); }), "(no failure)") << text;
        }
    }
}

TEST(ReplyReader, OnlyAJsonObjectIsAReplyAndTheNestingLimitCountsContainers) {
    for (const auto* text :
         {"", "   ", "[]", "\"s\"", "12", "null", "{", "{\"a\":1} trailing", "<html></html>"}) {
        EXPECT_EQ(FailureOf([&] { ReplyReader::Parse(text); }), "The reply is not a JSON object.") << text;
    }
    // The root, "a", the array and the object in it make four levels; the number 1 adds none.
    // Replacing it with [1] makes five, which passes when no limit is given.
    const std::string four = R"({"a":{"b":[{"c":1}]}})";
    const std::string five = R"({"a":{"b":[{"c":[1]}]}})";
    EXPECT_EQ(FailureOf([&] { ReplyReader::Parse(four, 4); }), "(no failure)");
    EXPECT_EQ(FailureOf([&] { ReplyReader::Parse(five, 4); }), "The reply nests deeper than 4 levels.");
    EXPECT_EQ(FailureOf([&] { ReplyReader::Parse(five); }), "(no failure)");
    // A description never quotes the reply, whatever the parser saw.
    EXPECT_EQ(FailureOf([&] { ReplyReader::Parse(R"({"session":"s3cr3t",)"); }),
              "The reply is not a JSON object.");
}

} // namespace
} // namespace bf
