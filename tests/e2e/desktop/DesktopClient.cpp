#include "e2e/desktop/DesktopClient.h"

#include <chrono>
#include <cmath>
#include <cstdio>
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

namespace {

// Its own home, configuration and profile folders, SDL on the X server with no sound, and a log line
// at its first frame; none of the tester's SDL settings.
bfs::ChildProcess::Environment ClientEnvironment(const std::filesystem::path& folder) {
    bfs::ChildProcess::Environment environment;
    environment.set = {
        "HOME=" + (folder / "home").string(),
        "XDG_CONFIG_HOME=" + (folder / "config").string(),
        "XDG_DATA_HOME=" + (folder / "data").string(),
        "SDL_VIDEODRIVER=x11",
        "SDL_AUDIODRIVER=dummy",
        "BRINEFLEET_REPORT_FIRST_FRAME=1",
    };
    environment.removePrefixes = {"SDL_"};
    return environment;
}

std::vector<std::string> ClientArguments(const std::string& clientConfig,
                                         const std::vector<std::string>& sets) {
    std::vector<std::string> arguments = {"--config", clientConfig};
    for (const auto& pair : sets) {
        arguments.insert(arguments.end(), {"--set", pair});
    }
    return arguments;
}

std::size_t Count(const std::string& log, const std::string& text) {
    std::size_t count = 0;
    for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size())) {
        ++count;
    }
    return count;
}

} // namespace

DesktopClient::DesktopClient(const std::filesystem::path& folder, const std::string& clientConfig,
                             const std::vector<std::string>& sets, int windowX) {
    for (const char* sub : {"home", "config", "data"}) {
        std::filesystem::create_directories(folder / sub);
    }
    process_.emplace(BRINEFLEET_DESKTOP_PROGRAM, ClientArguments(clientConfig, sets),
                     ClientEnvironment(folder));
    if (!WaitForLog("first frame", 1, 20)) {
        throw std::runtime_error("the desktop program showed no first frame:\n" + Log());
    }
    window_ = Output({"timeout", "10", "xdotool", "search", "--sync", "--onlyvisible", "--pid",
                      std::to_string(process_->Pid())});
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
    const int y = static_cast<int>(std::lround(Height - screenPoint.y));
    // No --sync: xdotool then waits for the pointer to move, and a second click on the same spot
    // (a control clicked again until its screen opens) stalls for many seconds. The X server takes
    // the move and the click in order, so the click lands where the pointer went.
    Output({"xdotool", "mousemove", "--window", window_, std::to_string(x), std::to_string(y), "click", "1"});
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
    return process_->Output();
}

std::size_t DesktopClient::LogCount(const std::string& text) const {
    return Count(Log(), text);
}

bool DesktopClient::WaitForLog(const std::string& text, std::size_t count, double seconds) const {
    return process_->WaitUntil(
        [&](const std::string& log) { return Count(log, text) >= count; },
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::duration<double>(seconds)));
}

void DesktopClient::Kill() {
    process_->Kill();
}

} // namespace bf::e2e
