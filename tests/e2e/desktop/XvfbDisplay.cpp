#include "e2e/desktop/XvfbDisplay.h"

#include <signal.h>

#include <cstdlib>
#include <stdexcept>

namespace bf::e2e {

// Xvfb writes the display's number and a newline to the given descriptor once it takes connections:
// here its standard output, which its ChildProcess collects.
XvfbDisplay::XvfbDisplay()
    : process_("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, {}) {
    const auto number = process_.WaitFor("(?:^|\\n)([0-9]+)\\n", std::chrono::seconds(10));
    if (number.empty()) {
        throw std::runtime_error("Xvfb did not start:\n" + process_.Output());
    }
    name_ = ":" + number;
    ::setenv("DISPLAY", name_.c_str(), 1);
}

XvfbDisplay::~XvfbDisplay() {
    process_.StopWith(SIGTERM);
}

} // namespace bf::e2e
