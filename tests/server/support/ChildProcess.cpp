/*
 * Starts a program through fork and execve and gathers what it prints on a collector thread that
 * owns the pipe's read end. That thread appends to output_ under mutex_ and signals grew_, on
 * which the waiting calls test the text so far. Reaped sets pid_ to -1, which turns later signals
 * and kills into no-ops. mutex_ does not cover pid_, so the calls that stop or reap the program
 * belong on one thread.
 */
#include "server/support/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <stdexcept>
#include <string_view>

extern char** environ;

namespace bfs {

namespace {

using Clock = std::chrono::steady_clock;

// An inherited value is dropped before the new pair for its name is appended, so the two never
// stand side by side. With removePrefixes PG and set HOME=/tmp, the inherited PGPORT=1 and
// HOME=/root go and HOME=/tmp comes last.
std::vector<std::string> EnvironmentFor(const ChildProcess::Environment& changes) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view pair(*entry);
        const auto name = pair.substr(0, pair.find('='));
        bool keep = true;
        for (const auto& prefix : changes.removePrefixes) {
            keep = keep && !name.starts_with(prefix);
        }
        for (const auto& set : changes.set) {
            keep = keep && set.substr(0, set.find('=')) != name;
        }
        if (keep) {
            environment.emplace_back(pair);
        }
    }
    environment.insert(environment.end(), changes.set.begin(), changes.set.end());
    return environment;
}

// The program's path: as given when it holds a "/", else the first match on PATH.
std::string Located(const std::string& program) {
    if (program.find('/') != std::string::npos) {
        return program;
    }
    const char* path = std::getenv("PATH");
    std::string_view folders(path != nullptr ? path : "/usr/bin:/bin");
    // For /opt/bin:/usr/bin the first round tests /opt/bin and cuts nine characters, colon
    // included; the second finds no colon and cuts the rest, which ends the loop.
    while (!folders.empty()) {
        const auto colon = folders.find(':');
        const auto candidate = std::filesystem::path(folders.substr(0, colon)) / program;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate.string();
        }
        folders.remove_prefix(colon == std::string_view::npos ? folders.size() : colon + 1);
    }
    throw std::runtime_error(program + " is not on PATH");
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (auto& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

ChildProcess::ChildProcess(const std::string& program, std::vector<std::string> arguments,
                           const Environment& changes) {
    arguments.insert(arguments.begin(), Located(program));
    auto environment = EnvironmentFor(changes);
    // Everything the child needs is made before fork: between fork and exec only async-signal-safe
    // calls, as the test process has threads.
    const auto argv = Pointers(arguments);
    const auto envp = Pointers(environment);
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe");
    }
    pid_ = fork();
    if (pid_ == 0) {
        // A test program killed by a time limit takes its children with it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        dup2(pipeFds[1], STDOUT_FILENO);
        dup2(pipeFds[1], STDERR_FILENO);
        execve(argv[0], argv.data(), envp.data());
        // _exit skips the exit handlers and stream buffers copied from the test process. A failed
        // execve thus shows as exit code 127, not as an exception.
        _exit(127);
    }
    // While this copy of the write end is open, read in Collect cannot report the end of the
    // output.
    close(pipeFds[1]);
    if (pid_ < 0) {
        close(pipeFds[0]);
        throw std::runtime_error("fork");
    }
    collector_ = std::thread([this, fd = pipeFds[0]] { Collect(fd); });
}

ChildProcess::~ChildProcess() {
    // The kill comes first because the collector runs until the output ends, so joining it while
    // the program still runs would block.
    Kill();
    if (collector_.joinable()) {
        collector_.join();
    }
}

void ChildProcess::Collect(int fd) {
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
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

bool ChildProcess::WaitUntil(const std::function<bool(const std::string& output)>& done,
                             std::chrono::milliseconds timeout) const {
    bool met = false;
    std::unique_lock lock(mutex_);
    // done runs with mutex_ held, so it must not call Output or a wait on this object. It is
    // tested before outputEnded_, so text that came last still counts.
    grew_.wait_for(lock, timeout, [&] {
        met = done(output_);
        return met || outputEnded_;
    });
    return met;
}

std::string ChildProcess::WaitFor(const std::string& pattern, std::chrono::milliseconds timeout) const {
    const std::regex expression(pattern);
    std::string found;
    WaitUntil(
        [&](const std::string& output) {
            std::smatch match;
            if (!std::regex_search(output, match, expression)) {
                return false;
            }
            found = match.size() > 1 ? match[1].str() : match[0].str();
            return true;
        },
        timeout);
    return found;
}

int ChildProcess::StopWith(int signal) {
    if (pid_ > 0) {
        kill(pid_, signal);
    }
    return WaitForExit();
}

int ChildProcess::WaitForExit() {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    // After the deadline pid_ stays set, so Kill can still end the program; one already reaped
    // gives -1 at once.
    while (pid_ > 0 && Clock::now() < deadline) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            return Reaped(status);
        }
        // Another process's end: there is nothing to wait on but its id.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;
}

void ChildProcess::Kill() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        Reaped(status);
    }
}

int ChildProcess::Reaped(int status) {
    // Cleared first, as the system may give a reaped id to another process, which a later signal
    // would hit.
    pid_ = -1;
    // The program's end closed its side of the pipe: the collector sees the end of the output.
    std::unique_lock lock(mutex_);
    // The wait is bounded, since a process started by the program can inherit the pipe and hold it
    // open past the program's end.
    grew_.wait_for(lock, std::chrono::seconds(10), [this] { return outputEnded_; });
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ChildProcess::Output() const {
    std::lock_guard lock(mutex_);
    return output_;
}

} // namespace bfs
