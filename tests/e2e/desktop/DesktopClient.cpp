/*
 * Runs the desktop program as a child process and drives it from outside: input goes in through
 * xdotool, and progress is read from the log file that takes the child's output. The constructor
 * returns only after a first frame was logged and a window was found, so the other methods can
 * count on a window id. The clicking methods that wait note how often a text is in the log before
 * they click, then wait for one more.
 */
#include "e2e/desktop/DesktopClient.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace bf::e2e {
namespace {

// Runs a command and answers what it printed, with the trailing newline cut.
std::string Output(const std::vector<std::string>& command) {
    // Quotes each word for the shell that popen runs, so spaces stay inside a word: type and "a b"
    // become 'type' 'a b'.
    std::string line;
    for (const auto& word : command) {
        line += "'" + word + "' ";
    }
    FILE* pipe = ::popen(line.c_str(), "r");
    if (pipe == nullptr) {
        throw std::runtime_error("cannot run " + line);
    }
    std::string text;
    char chunk[256];
    while (std::fgets(chunk, sizeof chunk, pipe) != nullptr) {
        text += chunk;
    }
    ::pclose(pipe);
    // Inner newlines stay, so "12\n34\n" comes back as "12\n34"; a command that prints nothing
    // gives an empty string.
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

} // namespace

DesktopClient::DesktopClient(const std::filesystem::path& folder, const std::string& clientConfig,
                             const std::vector<std::string>& sets, int windowX)
    : logFile_(folder / "client.log") {
    // Also creates `folder` itself when needed, which the log file opened below relies on.
    for (const char* sub : {"home", "config", "data"}) {
        std::filesystem::create_directories(folder / sub);
    }
    std::vector<std::string> arguments = {BRINEFLEET_DESKTOP_PROGRAM, "--config", clientConfig};
    for (const auto& pair : sets) {
        arguments.insert(arguments.end(), {"--set", pair});
    }
    // Everything the child needs is made before the fork: the test program has threads, so the
    // child may only call what is safe after a fork (open, dup2, execve).
    std::vector<std::string> environment = {
        "HOME=" + (folder / "home").string(),
        "XDG_CONFIG_HOME=" + (folder / "config").string(),
        "XDG_DATA_HOME=" + (folder / "data").string(),
        "SDL_VIDEODRIVER=x11",
        "SDL_AUDIODRIVER=dummy",
        "BRINEFLEET_REPORT_FIRST_FRAME=1",
    };
    // The rest of the environment is passed on, such as DISPLAY for X11. The variables left out
    // here would otherwise appear twice or bring in SDL settings from outside.
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string pair = *variable;
        const std::string key = pair.substr(0, pair.find('='));
        if (key != "HOME" && key != "XDG_CONFIG_HOME" && key != "XDG_DATA_HOME" &&
            key.rfind("SDL_", 0) != 0) {
            environment.push_back(pair);
        }
    }
    // These pointers lead into the strings of `arguments` and `environment`, so neither vector may
    // change from here to the fork. execve needs the null at the end of both arrays.
    std::vector<char*> argv;
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& pair : environment) {
        envp.push_back(pair.data());
    }
    envp.push_back(nullptr);
    const int log = ::open(logFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // Without a log file there is no fork, and -1 leads to the throw below.
    pid_ = log < 0 ? -1 : ::fork();
    if (pid_ == 0) {
        ::dup2(log, STDOUT_FILENO);
        ::dup2(log, STDERR_FILENO);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    if (log >= 0) {
        ::close(log);
    }
    // A failed execve also ends here: the child exits with 127, no first frame is logged, and the
    // wait runs out after 20 s.
    if (pid_ < 0 || !WaitForLog("first frame", 1, 20)) {
        throw std::runtime_error("the desktop program showed no first frame:\n" + Log());
    }
    // With --sync the search waits for a window to appear; timeout puts a limit of 10 s on that.
    window_ = Output(
        {"timeout", "10", "xdotool", "search", "--sync", "--onlyvisible", "--pid", std::to_string(pid_)});
    // Keeps the first of several ids, one per line: "123\n456" gives "123".
    window_ = window_.substr(0, window_.find('\n'));
    if (window_.empty()) {
        throw std::runtime_error("no window of the desktop program");
    }
    Output({"xdotool", "windowmove", "--sync", window_, std::to_string(windowX), "0"});
}

DesktopClient::~DesktopClient() {
    Kill();
}

void DesktopClient::Click(Vector2 screenPoint) {
    const int x = static_cast<int>(std::lround(screenPoint.x));
    // Screen points count y from the bottom, X11 from the top: at a height of 600, y 150 becomes
    // 450.
    const int y = static_cast<int>(std::lround(Height - screenPoint.y));
    Output({"xdotool", "mousemove", "--sync", "--window", window_, std::to_string(x), std::to_string(y),
            "click", "1"});
}

bool DesktopClient::ClickAndSee(Vector2 screenPoint, const std::string& text, double seconds) {
    // Counted before the click, or a line logged quickly would be taken for an old one.
    const std::size_t before = LogCount(text);
    Click(screenPoint);
    return WaitForLog(text, before + 1, seconds);
}

bool DesktopClient::ClickUntilSeen(Vector2 screenPoint, const std::string& text, double seconds) {
    const std::size_t before = LogCount(text);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // Clicks at least once, even with no time given. The count from before the first click stays
    // the measure, so a late answer to an earlier click ends the loop as well.
    do {
        Click(screenPoint);
        if (WaitForLog(text, before + 1, 0.5)) {
            return true;
        }
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

void DesktopClient::Type(const std::string& text) {
    // With no window manager the keyboard goes where the input focus is set.
    Output({"xdotool", "windowfocus", "--sync", window_});
    Output({"xdotool", "type", "--delay", "20", text});
}

std::string DesktopClient::Log() const {
    std::ifstream in(logFile_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::size_t DesktopClient::LogCount(const std::string& text) const {
    const std::string log = Log();
    std::size_t count = 0;
    // Goes on behind each match, so "aa" is found twice in "aaaa"; the text must not be empty.
    for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size())) {
        ++count;
    }
    return count;
}

bool DesktopClient::WaitForLog(const std::string& text, std::size_t count, double seconds) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The log is looked at before the clock, so a text already there succeeds even with a limit of
    // zero.
    while (LogCount(text) < count) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        // Another process's progress, seen through its log file: polling is all there is.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

void DesktopClient::Kill() {
    // Makes a second call do nothing, as when the destructor follows an explicit Kill. The id is
    // cleared once the child is reaped, since the system may then give it to another process.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

} // namespace bf::e2e
