#include "app/LocalServerProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace bf {

LocalServerProcess::LocalServerProcess(const std::filesystem::path& program,
                                       const std::vector<std::string>& arguments,
                                       const std::filesystem::path& logFile) {
    std::vector<std::string> words{program.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // These pointers refer into words, which must not grow from here on. The list is built before
    // the fork because the child may not allocate memory.
    std::vector<char*> argv;
    for (auto& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    const int log = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (log < 0) {
        throw std::runtime_error("cannot open " + logFile.string());
    }
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
        // Only async-signal-safe calls between fork and exec.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, the death signal would never come; the
        // child then sees a different parent and ends itself.
        if (::getppid() != parent) {
            ::_exit(127);
        }
        const int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, STDIN_FILENO);
        ::dup2(log, STDOUT_FILENO);
        ::dup2(log, STDERR_FILENO);
        // The client's blocked signals (the server relies on receiving SIGTERM) are not inherited.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(log);
    if (pid_ < 0) {
        throw std::runtime_error("cannot start " + program.string());
    }
}

LocalServerProcess::~LocalServerProcess() {
    StopInBackground();
}

bool LocalServerProcess::Running() {
    if (pid_ <= 0) {
        return false;
    }
    if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
        // Once reaped, the number may be given to another process, so it is forgotten before
        // Stop() could signal it.
        pid_ = -1;
        return false;
    }
    return true;
}

namespace {

// Waits up to two seconds for a child sent SIGTERM to end, then kills it; reaps it either way.
void AwaitStop(pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < deadline) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

} // namespace

void LocalServerProcess::Stop() {
    if (!Running()) {
        return;
    }
    ::kill(pid_, SIGTERM);
    AwaitStop(pid_);
    pid_ = -1;
}

void LocalServerProcess::StopInBackground() {
    if (!Running()) {
        return;
    }
    ::kill(pid_, SIGTERM);
    // The thread holds nothing but the id, so it may outlive this object; should the client end
    // first, the kernel's parent-death signal stops the server all the same.
    try {
        std::thread([pid = pid_] { AwaitStop(pid); }).detach();
    } catch (const std::system_error&) {
        AwaitStop(pid_); // no thread to be had: wait here rather than leave a zombie
    }
    pid_ = -1;
}

std::filesystem::path LocalServerProcess::FindProgram(const std::string& configured) {
    if (!configured.empty()) {
        return configured;
    }
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        // A build folder, a folder of its own, an install (games/brinefleet beside bin/).
        for (const auto& candidate :
             {self.parent_path() / "server" / "brinefleet-server", self.parent_path() / "brinefleet-server",
              self.parent_path().parent_path() / "bin" / "brinefleet-server"}) {
            if (::access(candidate.c_str(), X_OK) == 0) {
                return candidate;
            }
        }
    }
    return "brinefleet-server";
}

} // namespace bf
