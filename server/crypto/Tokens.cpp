#include "server/crypto/Tokens.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <stdexcept>

namespace bfs {

namespace {

std::string LowerHex(const unsigned char* bytes, std::size_t length) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (std::size_t i = 0; i < length; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0x0F];
    }
    return out;
}

} // namespace

std::string Sha256Hex(std::string_view text) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1) {
        // Only a broken OpenSSL gets here; a wrong digest would be worse than stopping.
        throw std::runtime_error("SHA-256 failed");
    }
    return LowerHex(digest.data(), length);
}

std::string NewRandomToken() {
    std::array<unsigned char, 32> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        // A predictable session string must never be issued.
        throw std::runtime_error("the random generator failed");
    }
    return LowerHex(bytes.data(), bytes.size());
}

} // namespace bfs
