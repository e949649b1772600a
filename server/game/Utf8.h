#pragma once

#include <string_view>

namespace bf::server {

// Whether the bytes are well-formed UTF-8: no stray continuation byte, no overlong form, no
// surrogate, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text);

} // namespace bf::server
