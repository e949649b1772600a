/*
 * Decodes a binary PROXY header from a byte span without reading or keeping anything itself. Parse
 * works from the front: signature, fixed 16 bytes, total length, then the addresses. It answers as
 * soon as the bytes at hand decide the matter, so a caller can repeat the call with a longer span
 * after NeedMore.
 */
#include "server/proxy/ProxyHeader.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace bfs {

namespace {

constexpr std::array<unsigned char, 12> Signature = {0x0D, 0x0A, 0x0D, 0x0A, 0x00, 0x0D,
                                                     0x0A, 0x51, 0x55, 0x49, 0x54, 0x0A};
constexpr unsigned char TcpOverIpv4 = 0x11;
constexpr unsigned char TcpOverIpv6 = 0x21;

ProxyHeader::Result With(ProxyHeader::Status status) {
    ProxyHeader::Result result;
    result.status = status;
    return result;
}

} // namespace

ProxyHeader::Result ProxyHeader::Parse(std::span<const unsigned char> bytes) {
    // Compares as many signature bytes as have come, so a short matching start, even an empty one,
    // asks for more while a first wrong byte settles it at once.
    const std::size_t known = std::min(bytes.size(), Signature.size());
    if (!std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(known), Signature.begin())) {
        return With(Status::NotProxy);
    }
    if (bytes.size() < 16) {
        return With(Status::NeedMore);
    }
    const unsigned char version = bytes[12] >> 4;
    const unsigned char command = bytes[12] & 0x0F;
    const unsigned char family = bytes[13];
    // The length field is big-endian and leaves out the first 16 bytes: 0x00 0x0C gives 16 + 12 =
    // 28.
    const std::size_t length = 16 + (static_cast<std::size_t>(bytes[14]) << 8 | bytes[15]);
    // Checked before waiting for the rest, so an oversized header is refused instead of waited
    // for.
    if (version != 2 || command > 1 || length > MaxLength) {
        return With(Status::Malformed);
    }
    if (bytes.size() < length) {
        return With(Status::NeedMore);
    }
    Result result;
    result.length = length;
    if (command == 0) { // LOCAL: whatever follows is the proxy's own and is skipped
        result.status = Status::Local;
        return result;
    }
    const unsigned char* body = bytes.data() + 16;
    std::array<char, INET6_ADDRSTRLEN> text{};
    // Two 4-byte addresses and two 2-byte ports make 12 bytes, with the source port at offset 8:
    // 0x01 0xBB reads as 443. For IPv6 it is 36 bytes and offset 32. Bytes beyond these are
    // extensions and are not looked at.
    if (family == TcpOverIpv4 && length >= 16 + 12) {
        inet_ntop(AF_INET, body, text.data(), text.size());
        result.sourcePort = body[8] << 8 | body[9];
    } else if (family == TcpOverIpv6 && length >= 16 + 36) {
        inet_ntop(AF_INET6, body, text.data(), text.size());
        result.sourcePort = body[32] << 8 | body[33];
    } else {
        return With(Status::Malformed); // another family, or too short for its addresses
    }
    result.status = Status::Proxied;
    result.sourceAddress = text.data();
    return result;
}

} // namespace bfs
