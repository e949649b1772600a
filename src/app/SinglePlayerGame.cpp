/*
 * Runs a game against the computer as a small state machine that Update() steps each frame. Idle
 * waits for the single-player section to show; Start() then launches the server process, and
 * Starting polls TakeServer() until the server's files appear, it ends early or its time is up.
 * TakeServer() swaps the client's server configuration and session for the local ones and opens
 * the lobby. End() undoes this and returns to Idle, while a failed start waits in Failed until the
 * player leaves. online_ holds the replaced values and, by being filled, marks that the swap took
 * place.
 */
#include "app/SinglePlayerGame.h"

#include "account/Services.h"
#include "match/LoggedIncontroller.h"
#include "platform/Configuration.h"
#include "platform/Displays.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/Translation.h"
#include "ui/NavigationMain.h"

#include <cstdlib>
#include <exception>
#include <fstream>
#include <sstream>
#include <system_error>

namespace bf {

namespace {

// A server that is not ready by then has failed; a first start makes its certificates, which takes
// well under a second.
constexpr auto StartTimeLimit = std::chrono::seconds(20);

// The configuration values that point the client at a server.
constexpr std::string_view ServerKeys[] = {
    Configuration::ServerHost,
    Configuration::ServerPort,
    Configuration::ServerThumbprint,
    Configuration::AccountServiceUrl,
    Configuration::DeviceRegistrationUrl,
    Configuration::HttpCaBundle,
};

// XDG_DATA_HOME counts only when it is an absolute path; otherwise the share folder under HOME is
// used. With the variable unset and HOME=/home/player this gives /home/player/.local/share, and
// with neither set the working directory.
std::filesystem::path DataHome() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
        return xdg;
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        return std::filesystem::path(home) / ".local" / "share";
    }
    return ".";
}

int IntOf(const Configuration& values, std::string_view key) {
    return values.GetInt(key, 0);
}

} // namespace

SinglePlayerGame::SinglePlayerGame() {
    OnMessage("onSinglePlayerBack", [this] { onBackClicked(); });
    OnMessage("onSinglePlayerLeave", [this] { onLeaveClicked(); });
}

void SinglePlayerGame::Update() {
    switch (state_) {
    case State::Idle:
        if (SinglePlayerSection != nullptr && SinglePlayerSection->ActiveInHierarchy()) {
            Start();
        }
        break;
    case State::Starting:
        // Asked before the two checks below, so a server that has become ready counts even if the
        // deadline has just passed.
        if (TakeServer()) {
            break;
        }
        if (!server_->Running()) {
            Fail("the server ended at start");
        } else if (std::chrono::steady_clock::now() > startDeadline_) {
            Fail("the server was not ready in time");
        }
        break;
    case State::Playing:
    case State::Failed:
        if ((StartSection != nullptr && StartSection->ActiveInHierarchy()) ||
            (LoginSection != nullptr && LoginSection->ActiveInHierarchy())) {
            End();
        } else if (state_ == State::Playing && SinglePlayerSection != nullptr &&
                   SinglePlayerSection->ActiveInHierarchy()) {
            // Back from the lobby: the single-player game is over, and so is its section.
            End();
            // End() has gone back to Idle, where a section still showing would start a new server
            // on the next frame, so the section has to be left at once.
            NavigationMain::Back();
        }
        break;
    }
}

void SinglePlayerGame::OnDestroyed() {
    End();
}

void SinglePlayerGame::onBackClicked() {
    End();
    NavigationMain::Back();
}

// The search is stopped before End(), while the server still runs and the session is still the
// guest's.
void SinglePlayerGame::onLeaveClicked() {
    if (Lobby != nullptr) {
        Lobby->onStopSearching();
    }
    End();
    if (StartSection != nullptr && LobbySection != nullptr) {
        // Nothing leads back into the guest's lobby.
        NavigationMain::StartAt(*StartSection, *LobbySection, false, "");
    }
}

void SinglePlayerGame::ShowGuestLobby(bool guest) {
    for (auto* button : OnlineOnly) {
        SetShown(button, !guest);
    }
    SetShown(LeaveButton, guest);
}

// A configured folder is taken as it stands; only the default gets the brinefleet/single-player
// part.
std::filesystem::path SinglePlayerGame::DataFolder() const {
    const std::string configured = GetPlatform().configuration.GetString(DataFolderKey);
    return configured.empty() ? DataHome() / "brinefleet" / "single-player"
                              : std::filesystem::path(configured);
}

void SinglePlayerGame::Start() {
    GetLog().Write("Single player: starting the computer opponent");
    if (Status != nullptr) {
        Status->SetText(Tr("Starting the computer opponent..."));
    }
    const auto data = DataFolder();
    runFolder_ = data / "run";
    std::error_code error;
    std::filesystem::create_directories(runFolder_, error);
    // The folder holds the guest's session: only its owner may look in.
    std::filesystem::permissions(data, std::filesystem::perms::owner_all, error);
    std::filesystem::permissions(runFolder_, std::filesystem::perms::owner_all, error);
    // TakeServer() takes the existence of client.conf as the sign that the server is ready, so one
    // left from an earlier run would be read at once and point the client at that run's ports.
    for (const char* name : {"client.conf", "guest", "server.conf"}) {
        std::filesystem::remove(runFolder_ / name, error);
    }
    // An empty configuration file of its own, so the user's server configuration (a LAN address,
    // another store) never reaches the single-player server.
    const auto serverConfig = runFolder_ / "server.conf";
    { std::ofstream(serverConfig.string()); }
    // Port 0 lets the system choose free ports, so the real ones are known only from the
    // client.conf that the server writes.
    std::vector<std::string> arguments = {"--config",
                                          serverConfig.string(),
                                          "--listen",
                                          "127.0.0.1",
                                          "--game-port",
                                          "0",
                                          "--account-port",
                                          "0",
                                          "--data-dir",
                                          (data / "server").string(),
                                          "--bots",
                                          "1",
                                          "--bot-wait",
                                          "0",
                                          "--guest-session-file",
                                          (runFolder_ / "guest").string(),
                                          "--client-config-file",
                                          (runFolder_ / "client.conf").string()};
    if (const Services* user = services) {
        arguments.insert(arguments.end(), {"--guest-avatar", std::to_string(user->myAvatar)});
    }
    // Split at white space with no quoting: "--bot-pace 0.5" becomes two arguments, and no single
    // argument can contain a space.
    std::istringstream extra(GetPlatform().configuration.GetString(ServerArgumentsKey));
    for (std::string word; extra >> word;) {
        arguments.push_back(word);
    }
    try {
        const auto program =
            LocalServerProcess::FindProgram(GetPlatform().configuration.GetString(ServerProgramKey));
        server_ = std::make_unique<LocalServerProcess>(program, arguments, data / "server.log");
    } catch (const std::exception& failure) {
        // Leaves the state at Failed rather than Idle, or Update() would try the same start again
        // every frame.
        Fail(failure.what());
        return;
    }
    // A steady clock, so that a change of the system time neither cuts the wait short nor draws it
    // out.
    startDeadline_ = std::chrono::steady_clock::now() + StartTimeLimit;
    state_ = State::Starting;
}

// Once the server wrote its client configuration (after the guest's file), points the client at it,
// signs the guest in and starts the search. Answers whether it did.
bool SinglePlayerGame::TakeServer() {
    std::error_code error;
    // Looked at once a frame without blocking. The guest file is written before this one, so both
    // can be read once it exists; an error in the check counts as not there yet.
    if (!std::filesystem::exists(runFolder_ / "client.conf", error)) {
        return false;
    }
    Configuration local;
    Configuration guest;
    local.LoadFile((runFolder_ / "client.conf").string(), GetLog());
    guest.LoadFile((runFolder_ / "guest").string(), GetLog());
    // The session lives on in Services only.
    std::filesystem::remove(runFolder_ / "guest", error);
    if (guest.GetString("session").empty()) {
        Fail("the server wrote no guest session");
        // True means only that the wait is over. Fail() has already dropped server_, and answering
        // false would make Update() call Running() through a null pointer.
        return true;
    }
    auto& configuration = GetPlatform().configuration;
    online_.clear();
    // Every server key is replaced together, so that no online value, such as a thumbprint, is
    // used with the local host. Each old value is saved before Set() overwrites it.
    for (const auto key : ServerKeys) {
        online_[std::string(key)] = configuration.Find(key);
        configuration.Set(key, local.GetString(key));
    }
    Services* user = services;
    if (user != nullptr) {
        user->sessionString = guest.GetString("session");
        user->email = guest.GetString("email");
        user->myUsername = guest.GetString("username");
        user->myPoints = IntOf(guest, "points");
        // The avatar chosen on the selection screen stays.
        user->ServerSettings = {IntOf(guest, "max_seconds_per_shoot"),
                                IntOf(guest, "max_seconds_for_placement"),
                                IntOf(guest, "seconds_before_shooting_timer_appears"),
                                IntOf(guest, "seconds_before_placement_timer_appears")};
    }
    state_ = State::Playing;
    GetLog().Write("Single player: the computer opponent is ready on port " +
                   local.GetString(Configuration::ServerPort));
    ShowGuestLobby(true);
    if (LobbySection != nullptr && SinglePlayerSection != nullptr) {
        NavigationMain::NavigateTo(*LobbySection, *SinglePlayerSection, false, "");
    }
    // The search comes last, when the configuration and Services both describe the local server
    // and its guest.
    if (Lobby != nullptr) {
        Lobby->onRandomOpponentClicked();
    }
    return true;
}

// Every caller fails before TakeServer() has touched the configuration, so there is nothing to put
// back here. The player sees a general text, and the reason goes to the log.
void SinglePlayerGame::Fail(const std::string& reason) {
    GetLog().Write("Single player: the computer opponent could not start (" + reason + ")");
    if (Status != nullptr) {
        Status->SetText(Tr("The computer opponent could not start."));
    }
    server_.reset();
    state_ = State::Failed;
}

// Does nothing in Idle, so the buttons, Update() and OnDestroyed() can each call it without
// knowing whether another already has.
void SinglePlayerGame::End() {
    if (state_ == State::Idle) {
        return;
    }
    ShowGuestLobby(false);
    if (server_) {
        GetLog().Write("Single player: stopping the computer opponent");
        server_.reset();
    }
    // Filled only once TakeServer() has made the swap. After a failed start it is empty, and the
    // configuration and the session in Services stay as they were.
    if (!online_.empty()) {
        auto& configuration = GetPlatform().configuration;
        for (const auto& [key, value] : online_) {
            configuration.Set(key, value.value_or(""));
        }
        online_.clear();
        // The session held now is the guest's and belongs to the stopped server, so Services is
        // left signed out.
        if (Services* user = services) {
            user->sessionString.reset();
            user->email.reset();
            user->myUsername.reset();
        }
    }
    state_ = State::Idle;
}

} // namespace bf
