/*
 * Checks an address by its scheme and characters, then passes it to the subclass's Launch; a
 * refusal and a failed launch each leave a log line.
 */
#include "platform/UrlOpener.h"

#include "platform/Log.h"

#include <algorithm>
#include <cctype>

namespace bf {

bool UrlOpener::IsOpenable(std::string_view url) {
    std::string lower(url.substr(0, std::min<std::size_t>(url.size(), 8)));
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    const bool web = lower.starts_with("http://") || lower.starts_with("https://");
    const auto unsafe = [](unsigned char c) { return c <= ' ' || c == 0x7f; };
    const auto schemeEnd = url.find("://");
    return web && url.size() > schemeEnd + 3 && std::none_of(url.begin(), url.end(), unsafe);
}

bool UrlOpener::Open(std::string_view url) {
    if (!IsOpenable(url)) {
        log_.Write("Refused to open an address that is not http or https");
        return false;
    }
    if (!Launch(std::string(url))) {
        log_.Write("Could not start the system's handler for an address");
        return false;
    }
    return true;
}

} // namespace bf
