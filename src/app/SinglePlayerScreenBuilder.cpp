#include "app/SinglePlayerScreenBuilder.h"

#include "app/SceneKit.h"
#include "app/SinglePlayerGame.h"
#include "ui/GenericButton.h"

#include <stdexcept>

namespace bf {

SinglePlayerScreenBuilder::Objects SinglePlayerScreenBuilder::Build(GameObject& parent, const Links& links) {
    if (links.gameHolder == nullptr) {
        throw std::invalid_argument("SinglePlayerScreenBuilder needs an object to run the game on");
    }
    auto& section = SceneKit::Screen(parent, "SinglePlayerSection", false);
    SceneKit::Label(section, "Title", {0, 4, 0}, "Single player", 1.0f);
    auto& status = SceneKit::Label(section, "Status", {0, 1, 0}, "", 0.6f, 10, 13);
    auto& game = links.gameHolder->AddComponent<SinglePlayerGame>();
    auto& back = SceneKit::Button(section, "BackButton", {0, -11, 0}, {5, 1.8f}, "Back", *links.gameHolder,
                                  "onSinglePlayerBack");
    game.SinglePlayerSection = &section;
    game.LobbySection = links.lobbySection;
    game.Lobby = links.lobby;
    game.StartSection = links.startSection;
    game.LoginSection = links.loginSection;
    game.services = links.services;
    game.Status = &status;
    game.BackButton = &back.Object();
    return {section, game, status, back};
}

} // namespace bf
