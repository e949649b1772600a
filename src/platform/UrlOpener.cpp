#include "platform/UrlOpener.h"

#include "platform/Log.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <system_error>
#include <thread>

extern char** environ;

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

bool SystemUrlOpener::Launch(const std::string& url) {
    std::string program = "xdg-open";
    char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
        return false;
    }
    // The handler may take seconds (it can start a browser and wait for it), and this runs on the
    // frame loop: a thread of its own waits for it, so that no zombie is left and no frame waits.
    try {
        std::thread([pid] {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the handler still runs, and is reaped when the program ends.
    }
    return true;
}

} // namespace bf
