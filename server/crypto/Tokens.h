#pragma once

#include <string>
#include <string_view>

namespace bfs {

// The SHA-256 of the bytes of `text` as 64 lowercase hexadecimal digits. Sessions and reset tokens
// are stored and looked up by this digest, never by the string itself.
std::string Sha256Hex(std::string_view text);

// A new secret string from 256 bits of OpenSSL's random generator, as 64 lowercase hexadecimal
// digits (safe in a JSON string, a form field, a URL and a protocol line). Thread-safe.
std::string NewRandomToken();

// The digest under which a session string or reset token is stored: Sha256Hex of it.
inline std::string TokenDigest(std::string_view token) {
    return Sha256Hex(token);
}

} // namespace bfs
