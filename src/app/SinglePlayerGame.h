#pragma once

#include "app/LocalServerProcess.h"
#include "platform/Component.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bf {

class GameObject;
class LoggedIncontroller;
class Services;
class TextDisplay;

// Single-player play against the computer, with no network and no account: when the single-player
// section shows, it starts brinefleet-server as a child process on loopback ports of the system's
// choosing, with one bot and a local guest account, in a data folder of its own (so the guest's
// points never mix with online ones). Once the server is ready it points the configuration at it,
// takes the guest's session into Services, opens the lobby and starts the search, so the player
// meets the bot on the same match screen through the same protocol as online. When the start or
// login screen shows again (or the client ends) it stops the server and puts the online
// configuration back.
//
// It lives on an object that stays active, and watches the sections each frame.
class SinglePlayerGame : public Component {
public:
    // Configuration keys: the server program (default: beside the client), and the data folder
    // (default: $XDG_DATA_HOME/brinefleet/single-player).
    static constexpr const char* ServerProgramKey = "singleplayer.server";
    static constexpr const char* DataFolderKey = "singleplayer.data_dir";
    // More arguments for the server, separated by spaces (e.g. "--bot-pace 0.5").
    static constexpr const char* ServerArgumentsKey = "singleplayer.server_args";

    // Set up by the scene.
    GameObject* SinglePlayerSection = nullptr;
    GameObject* LobbySection = nullptr;
    LoggedIncontroller* Lobby = nullptr;
    GameObject* StartSection = nullptr;
    GameObject* LoginSection = nullptr;
    TextDisplay* Status = nullptr;
    GameObject* BackButton = nullptr;
    Services* services = nullptr;
    // The lobby's buttons a guest has no use for (settings, avatar, log out), hidden while single
    // play runs, and the lobby's way back to the start screen, shown only then.
    std::vector<GameObject*> OnlineOnly;
    GameObject* LeaveButton = nullptr;

    enum class State { Idle, Starting, Playing, Failed };
    State CurrentState() const { return state_; }

    // The single-player section's back button: ends single-player and goes back a screen.
    void onBackClicked();
    // The guest lobby's way back ("onSinglePlayerLeave"): stops a search, ends single-player and
    // starts over at the start screen.
    void onLeaveClicked();

    SinglePlayerGame();

protected:
    void Update() override;
    void OnDestroyed() override;

private:
    void Start();
    bool TakeServer();
    void End();
    void Fail(const std::string& reason);
    void ShowGuestLobby(bool guest);
    std::filesystem::path DataFolder() const;

    State state_ = State::Idle;
    std::unique_ptr<LocalServerProcess> server_;
    std::filesystem::path runFolder_;
    // The configuration values single-player replaced, put back when it ends.
    std::map<std::string, std::optional<std::string>> online_;
    std::chrono::steady_clock::time_point startDeadline_;
};

} // namespace bf
