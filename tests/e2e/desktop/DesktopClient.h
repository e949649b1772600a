#pragma once

#include "platform/Math.h"
#include "server/support/ChildProcess.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace bf::e2e {

// The built desktop program (brinefleet) as a process of its own in an X window, driven the way a
// person drives it: xdotool moves the pointer and clicks at window pixels. Its log (standard output
// and error, collected by its ChildProcess) is how a test sees what the program does. Killed with
// SIGKILL when the object goes, if it still runs.
class DesktopClient {
public:
    // Starts it with its own home, configuration and profile folders under `folder`, reading the
    // server's client configuration and `sets` (key=value), and moves its window to `windowX` so
    // two windows do not overlap; waits for its first frame and throws when it does not come.
    DesktopClient(const std::filesystem::path& folder, const std::string& clientConfig,
                  const std::vector<std::string>& sets, int windowX);
    ~DesktopClient();
    DesktopClient(const DesktopClient&) = delete;
    DesktopClient& operator=(const DesktopClient&) = delete;

    // A left click where the scene shows a screen pixel (origin bottom left, as the scene counts).
    void Click(Vector2 screenPoint);
    // Clicks and waits until the log holds the text once more than before; false when it does not
    // within `seconds`.
    bool ClickAndSee(Vector2 screenPoint, const std::string& text, double seconds = 10);
    // Clicks every half second until the log holds the text once more than before: for a control on
    // a screen that opens by itself after a while, where a click before then does nothing.
    bool ClickUntilSeen(Vector2 screenPoint, const std::string& text, double seconds = 10);
    // Types the text with the keyboard into the window (focused first), as a person types it.
    void Type(const std::string& text);

    // Waits until the log holds the text at least `count` times; false when `seconds` pass first.
    bool WaitForLog(const std::string& text, std::size_t count = 1, double seconds = 10) const;
    std::size_t LogCount(const std::string& text) const;
    std::string Log() const;

    // Kills it with SIGKILL, as a crash or a power cut would, and reaps it.
    void Kill();

    // The window's size in pixels, which the scene's layout follows.
    static constexpr int Width = 540;
    static constexpr int Height = 960;

private:
    std::optional<bfs::ChildProcess> process_;
    std::string window_;
};

} // namespace bf::e2e
