/*
 * Checks SHA-256 hashing against two fixed digests, one of them for empty input, and checks the
 * form and distinctness of a hundred random tokens.
 */
#include "server/crypto/Tokens.h"

#include <gtest/gtest.h>

#include <set>

namespace bfs {
namespace {

TEST(Tokens, Sha256HexMatchesKnownDigests) {
    EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Tokens, RandomTokensAre64HexDigitsAndDiffer) {
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        std::string token = NewRandomToken();
        ASSERT_EQ(token.size(), 64u);
        ASSERT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
        seen.insert(token);
    }
    // The set drops duplicates, so a single repeated token would leave 99 here.
    EXPECT_EQ(seen.size(), 100u);
}

} // namespace
} // namespace bfs
