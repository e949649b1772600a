#include "platform/UserConfigDirectory.h"

#include <cstdlib>

#include <pwd.h>
#include <unistd.h>

namespace bf {

namespace {

// An XDG base directory: the variable when it holds an absolute path (the XDG rules ignore a
// relative one), else the fallback under the home directory.
std::filesystem::path XdgBase(const char* variable, const char* underHome) {
    if (const char* xdg = std::getenv(variable); xdg && *xdg == '/') {
        return xdg;
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        return std::filesystem::path(home) / underHome;
    }
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) {
        return std::filesystem::path(entry->pw_dir) / underHome;
    }
    return ".";
}

} // namespace

std::filesystem::path UserConfigDirectory() {
    return XdgBase("XDG_CONFIG_HOME", ".config") / "brinefleet";
}

std::filesystem::path UserStateDirectory() {
    return XdgBase("XDG_STATE_HOME", ".local/state") / "brinefleet";
}

} // namespace bf
