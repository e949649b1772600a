/*
 * Runs a program as a child process, gathers its output through a pipe, and lets a test wait for
 * text, send signals or wait for the end. The constructor forks and then starts a collector
 * thread, which appends to the shared text under the mutex and wakes waiters. Both ways of reaping
 * the child finish in Reaped, which clears the process id and gives the collector time to reach
 * the end of the output.
 */
#include "server/support/ServerProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <regex>
#include <stdexcept>

extern char** environ;

namespace bfs {

namespace {

using Clock = std::chrono::steady_clock;

// This process's environment with the XDG folders moved under `home`.
std::vector<std::string> EnvironmentIn(const std::filesystem::path& home) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        // The lengths 16 and 14 include the "=", so only these exact names are dropped. Leaving
        // them in would put two entries for one name in the list.
        if (std::strncmp(*entry, "XDG_CONFIG_HOME=", 16) != 0 &&
            std::strncmp(*entry, "XDG_DATA_HOME=", 14) != 0) {
            environment.emplace_back(*entry);
        }
    }
    environment.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
    environment.push_back("XDG_DATA_HOME=" + (home / "data").string());
    return environment;
}

// The pointers borrow from the texts, which must stay alive and unchanged until execve. The
// closing null marks the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (auto& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

ServerProcess::ServerProcess(const std::string& program, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), program);
    auto environment = EnvironmentIn(home_.Path());
    // Everything the child needs is made before fork: between fork and exec only async-signal-safe
    // calls, as the test process has threads.
    const auto argv = Pointers(arguments);
    const auto envp = Pointers(environment);
    int pipeFds[2];
    // Close-on-exec shuts both original descriptors in the new program; the copies made by dup2
    // lack the flag and stay open.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe");
    }
    pid_ = fork();
    if (pid_ == 0) {
        // A test program killed by a time limit takes its server with it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        dup2(pipeFds[1], STDOUT_FILENO);
        dup2(pipeFds[1], STDERR_FILENO);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // While the parent held this end open, the collector's read would never report the end of the
    // output.
    close(pipeFds[1]);
    if (pid_ < 0) {
        close(pipeFds[0]);
        throw std::runtime_error("fork");
    }
    collector_ = std::thread([this, fd = pipeFds[0]] { Collect(fd); });
}

ServerProcess::~ServerProcess() {
    // Killing comes first, as the collector may be blocked in read until the program's end of the
    // pipe closes.
    Kill();
    if (collector_.joinable()) {
        collector_.join();
    }
}

void ServerProcess::Collect(int fd) {
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // Locked only after read returns, so waiters and Output are not held up while the program
        // is silent.
        std::lock_guard lock(mutex_);
        if (got <= 0) {
            outputEnded_ = true;
            grew_.notify_all();
            break;
        }
        output_.append(buffer, static_cast<std::size_t>(got));
        grew_.notify_all();
    }
    close(fd);
}

std::string ServerProcess::WaitFor(const std::string& pattern, std::chrono::milliseconds timeout) {
    const std::regex expression(pattern);
    std::string found;
    std::unique_lock lock(mutex_);
    // Each wake-up searches the whole output, so text from before the call counts and a match
    // split over two reads is found. The pattern "port ([0-9]+)" on "port 8080" answers "8080".
    grew_.wait_for(lock, timeout, [&] {
        std::smatch match;
        if (std::regex_search(output_, match, expression)) {
            found = match.size() > 1 ? match[1].str() : match[0].str();
            return true;
        }
        return outputEnded_;
    });
    return found;
}

int ServerProcess::StopWith(int signal) {
    kill(pid_, signal);
    return WaitForExit();
}

int ServerProcess::WaitForExit() {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (pid_ > 0 && Clock::now() < deadline) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            return Reaped(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // On a timeout pid_ stays set, so Kill can still end the program.
    return -1;
}

void ServerProcess::Kill() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        Reaped(status);
    }
}

int ServerProcess::Reaped(int status) {
    // Makes a later Kill, such as the destructor's, do nothing instead of signalling an id the
    // system may have reused.
    pid_ = -1;
    // The program's end closed its side of the pipe: the collector sees the end of the output.
    std::unique_lock lock(mutex_);
    // The wait is bounded because a process started by the program could still hold the pipe open.
    grew_.wait_for(lock, std::chrono::seconds(10), [this] { return outputEnded_; });
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ServerProcess::Output() const {
    std::lock_guard lock(mutex_);
    return output_;
}

} // namespace bfs
