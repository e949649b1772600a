#include "net/MultiplayerGameManager.h"

#include "account/Services.h"
#include "common/Boat.h"
#include "common/FormUrlCodec.h"
#include "common/ProtocolFields.h"
#include "common/ProtocolWords.h"
#include "net/NetworkClient.h"
#include "platform/Configuration.h"
#include "platform/DeviceInfo.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "sound/SoundManager.h"

#include <stdexcept>

namespace bf {

namespace {

const std::string& Field(const NetworkEventArgsBase& line, std::size_t index) {
    const auto& fields = line.arguments();
    if (index >= fields.size()) {
        throw std::invalid_argument(std::string(line.Command()) + " has no field " + std::to_string(index));
    }
    return fields[index];
}

const char* BoolWord(bool value) {
    return value ? "True" : "False";
}

// The oldest entry of a queue that the reader thread fills, taken under the queue's lock.
template <typename Entry> std::optional<Entry> TakeOldest(std::mutex& mutex, std::deque<Entry>& queue) {
    std::lock_guard lock(mutex);
    if (queue.empty()) {
        return std::nullopt;
    }
    auto entry = std::move(queue.front());
    queue.pop_front();
    return entry;
}

} // namespace

MultiplayerGameManager::MultiplayerGameManager() = default;

// The client's destructor closes its connection without a notice and joins its reader.
MultiplayerGameManager::~MultiplayerGameManager() = default;

NetworkClient* MultiplayerGameManager::Client() const {
    return client.get();
}

void MultiplayerGameManager::Connect() {
    auto& platform = GetPlatform();
    auto fresh = std::make_unique<NetworkClient>(
        NetworkClient::Options::FromConfiguration(platform.configuration), GetLog());
    fresh->OnServerCommandReceived.Subscribe(
        [this](NetworkClient&, const NetworkEventArgsBase& line) { ClientOnOnServerCommandReceived(line); });
    fresh->OnDisconnect.Subscribe(
        [this](NetworkClient&, const NetworkEventArgsDisconnect& notice) { ClientOnOnDisconnect(notice); });
    // A connection left open from an earlier search would keep feeding its lines into this
    // session's queues: replacing it destroys it, which closes it without a notice.
    client = std::move(fresh);

    const std::string email = services && services->email ? *services->email : "";
    const std::string session = services && services->sessionString ? *services->sessionString : "";
    const std::string version = platform.configuration.ApplicationVersion();
    const std::string platformWord(platform.device.isAndroid ? ProtocolWords::PlatformAndroid
                                                             : ProtocolWords::PlatformOther);
    Send(std::string(ProtocolWords::Auth) + " " + email + " " + session + " " + version + " " + platformWord);
}

void MultiplayerGameManager::ClientOnOnServerCommandReceived(const NetworkEventArgsBase& line) {
    std::lock_guard lock(queueMutex_);
    _executeOnMainThreadQueue.push_back(line);
}

void MultiplayerGameManager::ClientOnOnDisconnect(const NetworkEventArgsDisconnect& notice) {
    std::lock_guard lock(noticeMutex_);
    _executeOnMainThreadQueue2.push_back(notice);
}

void MultiplayerGameManager::FindMatch() {
    Send(std::string(ProtocolWords::FindMatch));
}

void MultiplayerGameManager::PlaceShips(const std::vector<std::shared_ptr<Boat>>& boats) {
    std::string line(ProtocolWords::PlaceShips);
    for (const auto& boat : boats) {
        for (const auto& field : {std::to_string(boat->Size), std::to_string(boat->X),
                                  std::to_string(boat->Y), std::string(BoolWord(boat->IsHorizontal))}) {
            line.append(" ").append(field);
        }
    }
    Send(line);
}

void MultiplayerGameManager::SendChatMessage(const std::string& message) {
    Send(std::string(ProtocolWords::Chat) + " " + FormUrlCodec::Encode(message));
}

void MultiplayerGameManager::Shoot(int x, int y) {
    Send(std::string(ProtocolWords::Shoot) + " " + std::to_string(x) + " " + std::to_string(y));
}

void MultiplayerGameManager::GiveUp() {
    Send(std::string(ProtocolWords::GiveUp));
}

void MultiplayerGameManager::Ring() {
    Send(std::string(ProtocolWords::Ring));
}

void MultiplayerGameManager::CancelFindMatch() {
    Send(std::string(ProtocolWords::CancelMatchmaking));
}

void MultiplayerGameManager::Disconnect() {
    if (client) {
        client->Disconnect();
    }
}

void MultiplayerGameManager::Send(const std::string& line) {
    if (!client) {
        return;
    }
    try {
        client->SendMessage(line);
    } catch (const NetworkClient::WriteError& error) {
        // The reader reports the lost connection; the line is gone with it.
        GetLog().Write(std::string("Could not send a line to the game server: ") + error.what());
    }
}

void MultiplayerGameManager::Update() {
    while (auto notice = TakeOldest(noticeMutex_, _executeOnMainThreadQueue2)) {
        if (gamePlayController) {
            gamePlayController->onDisconnect(notice->Message);
        }
    }
    while (auto line = TakeOldest(queueMutex_, _executeOnMainThreadQueue)) {
        std::string entry = "COMMAND ";
        entry.append(line->Command()).append(" ").append(line->argsString());
        GetLog().Write(entry);
        try {
            Handle(*line);
        } catch (const std::exception& error) {
            // The line is dropped (malformed, or refused by its receiver); what waits behind it is
            // handled next frame.
            std::string entry = "Dropped a malformed ";
            entry.append(line->Command()).append(" line: ").append(error.what());
            GetLog().Write(entry);
            return;
        }
    }
}

void MultiplayerGameManager::Handle(const NetworkEventArgsBase& line) {
    const auto command = line.Command();
    if (command == ProtocolWords::MatchFound) {
        Opponent.emplace(FormUrlCodec::Decode(Field(line, 0)), ProtocolFields::ParseInt(Field(line, 1)),
                         ProtocolFields::ParseInt(Field(line, 2)));
        if (loggedIncontroller) {
            loggedIncontroller->onMatchFound(line.arguments());
        }
    } else if (command == ProtocolWords::GameResult) {
        const bool youWin = ProtocolFields::ParseBool(Field(line, 0));
        const int myOld = ProtocolFields::ParseInt(Field(line, 1));
        const int myNew = ProtocolFields::ParseInt(Field(line, 2));
        const int opponentOld = ProtocolFields::ParseInt(Field(line, 3));
        const int opponentNew = ProtocolFields::ParseInt(Field(line, 4));
        if (gamePlayController) {
            gamePlayController->onGameResult(youWin, myOld, myNew, opponentOld, opponentNew);
        }
    } else if (command == ProtocolWords::OpponentShotResult) {
        HandleShotResult(line, false);
    } else if (command == ProtocolWords::MyShotResult) {
        GetLog().Write(std::string(line.argsString()));
        HandleShotResult(line, true);
    } else if (command == ProtocolWords::ShootingStarts) {
        if (gamePlayController) {
            gamePlayController->StartShooting(line.argsString() == ProtocolWords::YouFirst);
        }
    } else if (command == ProtocolWords::Chat) {
        HandleChat(line.argsString());
    } else if (command == ProtocolWords::UpgradeNeeded) {
        const auto url = FormUrlCodec::Decode(Field(line, 0));
        if (loggedIncontroller) {
            loggedIncontroller->onUpgradeNeeded(url);
        }
    } else if (command == ProtocolWords::SessionExpired) {
        if (loggedIncontroller) {
            loggedIncontroller->onSessionExpired();
        }
    } else if (command == ProtocolWords::ShipsPlaced) {
        if (gamePlayController) {
            gamePlayController->onShipsPlaced(line.arguments());
        }
    } else if (command == ProtocolWords::Ring) {
        if (auto* sound = SoundManager::GetInstance(GetScene())) {
            sound->PlayOneTimeSoundEffect("ring", false, false);
        }
    }
}

void MultiplayerGameManager::HandleShotResult(const NetworkEventArgsBase& line, bool mine) {
    const bool hitAnything = ProtocolFields::ParseBool(Field(line, 0));
    const int posX = ProtocolFields::ParseInt(Field(line, 1));
    const int posY = ProtocolFields::ParseInt(Field(line, 2));
    const bool revealShip = ProtocolFields::ParseBool(Field(line, 3));
    const int revealShipType = ProtocolFields::ParseInt(Field(line, 4));
    const int revealShipX = ProtocolFields::ParseInt(Field(line, 5));
    const int revealShipY = ProtocolFields::ParseInt(Field(line, 6));
    const bool isHorizontal = ProtocolFields::ParseBool(Field(line, 7));
    if (!gamePlayController) {
        return;
    }
    if (mine) {
        gamePlayController->onMyShotResult(hitAnything, posX, posY, revealShip, revealShipType, revealShipX,
                                           revealShipY, isHorizontal);
    } else {
        gamePlayController->opponentShotResult(hitAnything, posX, posY, revealShip, revealShipType,
                                               revealShipX, revealShipY, isHorizontal);
    }
}

void MultiplayerGameManager::HandleChat(std::string_view argsString) {
    const auto colon = argsString.find(':');
    const std::string sender(colon == std::string_view::npos ? argsString : argsString.substr(0, colon));
    const std::string message =
        FormUrlCodec::Decode(colon == std::string_view::npos ? argsString : argsString.substr(colon + 1));
    GetLog().Write("Received chat message from " + sender + ": " + message);
    if (chat) {
        chat->onNewMessage(message);
    }
}

void MultiplayerGameManager::OnDestroyed() {
    if (client) {
        client->Disconnect();
    }
}

} // namespace bf
