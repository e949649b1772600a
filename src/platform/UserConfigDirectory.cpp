/*
 * Picks the first usable base directory and appends the program's own folder; it only builds the
 * path and creates nothing.
 */
#include "platform/UserConfigDirectory.h"

#include <cstdlib>

#include <pwd.h>
#include <unistd.h>

namespace bf {

std::filesystem::path UserConfigDirectory() {
    std::filesystem::path base;
    // The XDG rules ignore a relative XDG_CONFIG_HOME.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::filesystem::path(home) / ".config";
    } else if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) {
        // The entry belongs to the C library and may be overwritten by a later lookup, so its
        // directory is copied into the path here.
        base = std::filesystem::path(entry->pw_dir) / ".config";
    } else {
        base = ".";
    }
    return base / "brinefleet";
}

} // namespace bf
