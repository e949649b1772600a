/*
 * Starts Xvfb as a child process, learns its display number through a pipe and publishes it as
 * DISPLAY; the destructor terminates the child and reaps it.
 */
#include "e2e/desktop/XvfbDisplay.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace bf::e2e {

XvfbDisplay::XvfbDisplay() {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        throw std::runtime_error("pipe");
    }
    pid_ = ::fork();
    if (pid_ == 0) {
        ::close(pipeEnds[0]);
        const std::string fd = std::to_string(pipeEnds[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    // Xvfb writes the display's number and a newline once it takes connections.
    std::string number;
    pollfd readable{pipeEnds[0], POLLIN, 0};
    char c = 0;
    // Each byte may take up to ten seconds. If exec fails, the child exits and the loop ends at
    // once on end of file, because the parent has already closed its own write end.
    while (::poll(&readable, 1, 10000) == 1 && ::read(pipeEnds[0], &c, 1) == 1 && c != '\n') {
        number += c;
    }
    ::close(pipeEnds[0]);
    if (pid_ < 0 || number.empty()) {
        throw std::runtime_error("Xvfb did not start");
    }
    name_ = ":" + number;
    ::setenv("DISPLAY", name_.c_str(), 1);
}

XvfbDisplay::~XvfbDisplay() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
}

} // namespace bf::e2e
