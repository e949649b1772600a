// libFuzzer target: the PROXY v2 header reader, on whatever a peer sends first. It never reads past
// the bytes it is given; a header it takes is no longer than those bytes nor its limit, and names
// an address only for the PROXY command; and the same bytes with more after them give the same
// answer once it has decided.
#include "server/proxy/ProxyHeader.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

[[noreturn]] void Fail(const char* what, std::size_t size) {
    std::fprintf(stderr, "ProxyHeaderFuzz: %s (input of %zu bytes)\n", what, size);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using bfs::ProxyHeader;
    // A copy of exactly the input's length, so that a read past it is caught.
    const std::vector<unsigned char> bytes(data, data + size);
    const auto result = ProxyHeader::Parse(bytes);
    const bool taken =
        result.status == ProxyHeader::Status::Local || result.status == ProxyHeader::Status::Proxied;
    if (taken && (result.length > size || result.length > ProxyHeader::MaxLength || result.length < 16)) {
        Fail("a header longer than what was given or allowed", size);
    }
    if (!taken && result.length != 0) {
        Fail("a length for a header not taken", size);
    }
    if ((result.status == ProxyHeader::Status::Proxied) == result.sourceAddress.empty()) {
        Fail("an address without the PROXY command, or none with it", size);
    }
    if (result.status != ProxyHeader::Status::NeedMore) {
        std::vector<unsigned char> longer = bytes;
        longer.push_back(0x16);
        const auto again = ProxyHeader::Parse(longer);
        if (again.status != result.status || again.length != result.length ||
            again.sourceAddress != result.sourceAddress) {
            Fail("more bytes after a decision changed it", size);
        }
    }
    return 0;
}
