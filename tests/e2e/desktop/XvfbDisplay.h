#pragma once

#include "server/support/ChildProcess.h"

#include <string>

namespace bf::e2e {

// An X server of the test's own (Xvfb, 1280x1024) for desktop programs and xdotool, set as DISPLAY
// for the test program and what it starts; stopped when the object goes. Xvfb picks a free display
// number itself and says which, so tests run side by side never race for one.
class XvfbDisplay {
public:
    // Throws when Xvfb does not start within a few seconds.
    XvfbDisplay();
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    // ":N"
    const std::string& Name() const { return name_; }

private:
    bfs::ChildProcess process_;
    std::string name_;
};

} // namespace bf::e2e
