/*
 * Checks the Base64 coder and the invite links that carry a server's name, host, ports, thumbprint
 * and optional CA certificate. Base64 comes first because a link holds its CA in the URL alphabet.
 * Sample supplies one full invite, which is formatted, parsed back and converted between DER and
 * PEM. Refused links are matched against part of the reason Parse gives.
 */
#include "common/InviteLink.h"
#include "common/Base64.h"

#include <gtest/gtest.h>

namespace bf {
namespace {

// RFC 4648's test vectors, in both alphabets, and text no encoder writes.
TEST(Base64, EncodesTheStandardVectorsAndRefusesMalformedText) {
    // The last vector encodes to only + and /, the two characters in which the alphabets differ.
    // Its length is given explicitly.
    const std::vector<std::pair<std::string, std::string>> vectors = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\xFB\xFF\xFE", 3), "+//+"}};
    for (const auto& [bytes, text] : vectors) {
        EXPECT_EQ(Base64::Encode(bytes), text);
        EXPECT_EQ(Base64::Decode(text), bytes) << text;
        std::string url = text;
        // The URL form carries no padding, so "Zg==" becomes "Zg". For the empty text
        // find_last_not_of returns npos, and npos + 1 wraps to 0, which erases nothing.
        url.erase(url.find_last_not_of('=') + 1);
        std::replace(url.begin(), url.end(), '+', '-');
        std::replace(url.begin(), url.end(), '/', '_');
        EXPECT_EQ(Base64::EncodeUrl(bytes), url);
        EXPECT_EQ(Base64::DecodeUrl(url), bytes) << url;
    }
    // Line breaks inside the text are skipped, as PEM bodies need.
    EXPECT_EQ(Base64::Decode("Zm9v\nYmFy\r\n"), "foobar");
    // In turn: a lone character, a group cut short, padding inside a group, a group of nothing but
    // padding, a character outside the alphabet, and too little padding.
    for (const char* bad : {"Z", "Zm9vY", "Zm=v", "Zm9v====", "Zm9v*", "Zg="}) {
        EXPECT_FALSE(Base64::Decode(bad)) << bad;
    }
    // The URL decoder accepts neither the standard alphabet's own characters nor padding.
    EXPECT_FALSE(Base64::DecodeUrl("+//+"));
    EXPECT_FALSE(Base64::DecodeUrl("Zg=="));
}

InviteLink Sample() {
    InviteLink invite;
    invite.name = "Harbour Club & Co. #1";
    invite.host = "192.168.1.20";
    invite.gamePort = 8085;
    invite.accountPort = 8443;
    invite.thumbprint = "0123456789ABCDEF0123456789ABCDEF01234567";
    // The last two header bytes, 0x010A, are 266, the number of bytes that follow, so the outer
    // DER length is right.
    invite.caDer = std::string("\x30\x82\x01\x0A", 4) + std::string(266, '\xA5');
    return invite;
}

TEST(InviteLink, AFormattedLinkReadsBackAsItWasWritten) {
    const InviteLink invite = Sample();
    const std::string link = invite.Format();
    EXPECT_TRUE(
        link.starts_with("brinefleet://join?name=Harbour+Club+%26+Co.+%231&host=192.168.1.20&game=8085&"
                         "account=8443&thumbprint=0123456789ABCDEF0123456789ABCDEF01234567&ca="))
        << link;
    // The search starts 4 characters on, past "&ca=", whose own equals sign would otherwise be
    // found.
    EXPECT_EQ(link.find_first_of(" #+/=", link.find("&ca=") + 4), std::string::npos) << "ca is URL-safe";
    std::string problem;
    EXPECT_EQ(InviteLink::Parse(link, &problem), invite) << problem;

    // Without a CA, with an IPv6 host, a lowercase thumbprint and a key this reader does not know.
    const auto v6 = InviteLink::Parse("brinefleet://join?host=fd00::20&game=1&account=65535&"
                                      "thumbprint=0123456789abcdef0123456789abcdef01234567&motd=hello");
    // The result is dereferenced below, so an empty one must end the test here. A missing name
    // falls back to the host, and an IPv6 host gets brackets in the URL.
    ASSERT_TRUE(v6);
    EXPECT_EQ(v6->name, "fd00::20");
    EXPECT_EQ(v6->thumbprint, "0123456789ABCDEF0123456789ABCDEF01234567");
    EXPECT_TRUE(v6->caDer.empty());
    EXPECT_EQ(v6->AccountUrl(), "https://[fd00::20]:65535");
    EXPECT_EQ(Sample().AccountUrl(), "https://192.168.1.20:8443");
}

TEST(InviteLink, MalformedLinksAreRefusedWithAReason) {
    const std::string good =
        "host=h.lan&game=8085&account=8443&thumbprint=0123456789ABCDEF0123456789ABCDEF01234567";
    const std::string prefix = "brinefleet://join?";
    // Each case pairs a link with a fragment its reason must contain. Ports 0 and 65536 lie just
    // outside the accepted range, and escapes are decoded before the host is checked, so an
    // encoded slash or line break is refused. The oversized CA is one byte over its limit: the
    // first byte plus MaximumCaBytes more.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"https://h.lan/join?" + good, "starts with"},
        {"brinefleet://other?" + good, "starts with"},
        {prefix + "game=8085&account=8443&thumbprint=0123456789ABCDEF0123456789ABCDEF01234567", "no host"},
        {prefix + good + "&host=other", "twice"},
        {prefix +
             "host=h.lan%2Fpath&game=8085&account=8443&thumbprint=0123456789ABCDEF0123456789ABCDEF01234567",
         "host"},
        {prefix + "host=h.lan%0Aserver.host%3Devil&game=1&account=1&thumbprint="
                  "0123456789ABCDEF0123456789ABCDEF01234567",
         "host"},
        {prefix + "host=h.lan&game=0&account=8443&thumbprint=0123456789ABCDEF0123456789ABCDEF01234567",
         "ports"},
        {prefix + "host=h.lan&game=65536&account=8443&thumbprint=0123456789ABCDEF0123456789ABCDEF01234567",
         "ports"},
        {prefix + "host=h.lan&game=+80&account=8443&thumbprint=0123456789ABCDEF0123456789ABCDEF01234567",
         "ports"},
        {prefix + "host=h.lan&game=8085&account=8443&thumbprint=0123", "thumbprint"},
        {prefix + "host=h.lan&game=8085&account=8443&thumbprint=G123456789ABCDEF0123456789ABCDEF01234567",
         "thumbprint"},
        {prefix + good + "&name=", "name"},
        {prefix + good + "&name=bell%07", "name"},
        {prefix + good + "&name=%FF%FE", "name"},
        {prefix + good + "&name=" + std::string(65, 'n'), "name"},
        {prefix + good + "&ca=MII+AQ", "CA"},
        {prefix + good + "&ca=" + Base64::EncodeUrl("not a certificate"), "CA"},
        {prefix + good + "&ca=" + Base64::EncodeUrl("\x30" + std::string(InviteLink::MaximumCaBytes, 'x')),
         "CA"},
        {prefix + good + "&ca", "no value"},
        {prefix + good + "&x=" + std::string(InviteLink::MaximumLength, 'x'), "longer"},
    };
    for (const auto& [link, reason] : cases) {
        std::string problem;
        // Messages show 120 characters at most, because the last link is longer than
        // MaximumLength.
        EXPECT_FALSE(InviteLink::Parse(link, &problem)) << link.substr(0, 120);
        // Checking the reason catches a link that is refused for some other fault than the one
        // intended.
        EXPECT_NE(problem.find(reason), std::string::npos) << link.substr(0, 120) << ": " << problem;
    }
}

TEST(InviteLink, TheCaTravelsAsDerAndComesBackAsPem) {
    const InviteLink invite = Sample();
    const std::string pem = invite.CaPem();
    EXPECT_TRUE(pem.starts_with("-----BEGIN CERTIFICATE-----\n"));
    EXPECT_TRUE(pem.ends_with("\n-----END CERTIFICATE-----\n"));
    // PEM lines are 64 characters at most.
    std::size_t longest = 0;
    // Measures each line without its newline. The 270 CA bytes make 360 Base64 characters, five
    // full lines and one of 40, so wrapping is really exercised.
    for (std::size_t start = 0, end; (end = pem.find('\n', start)) != std::string::npos; start = end + 1) {
        longest = std::max(longest, end - start);
    }
    EXPECT_LE(longest, 64u);
    // Text before the first certificate is ignored, and so is the unfinished block after it.
    EXPECT_EQ(InviteLink::DerFromPem("a comment\n" + pem + "-----BEGIN CERTIFICATE-----\nZm9v\n"),
              invite.caDer);
    EXPECT_FALSE(InviteLink::DerFromPem("-----BEGIN CERTIFICATE-----\n*\n-----END CERTIFICATE-----\n"));
    EXPECT_FALSE(InviteLink::DerFromPem("no certificate"));
    // An invite without a CA gives empty text, not an empty certificate block.
    EXPECT_EQ(InviteLink{}.CaPem(), "");
}

} // namespace
} // namespace bf
