/*
 * Creates the hidden single-player section, adds the SinglePlayerGame to a separate holder object
 * and fills in its links, then puts the guest's way out into the lobby section. Both buttons send
 * their messages to the holder, where the game listens for them.
 */
#include "app/SinglePlayerScreenBuilder.h"

#include "app/SceneKit.h"
#include "app/SinglePlayerGame.h"
#include "platform/Translation.h"
#include "ui/Art.h"
#include "ui/GenericButton.h"

#include <stdexcept>

namespace bf {

SinglePlayerScreenBuilder::Objects SinglePlayerScreenBuilder::Build(GameObject& parent, const Links& links) {
    // Only these two are dereferenced here; the game checks its other links for null before using
    // them.
    if (links.gameHolder == nullptr || links.lobbySection == nullptr) {
        throw std::invalid_argument(
            "SinglePlayerScreenBuilder needs an object to run the game on and the lobby");
    }
    auto& section = SceneKit::Screen(parent, "SinglePlayerSection", false);
    SceneKit::Label(section, "Title", {0, 4, 0}, Tr("Single player"), 1.0f);
    auto& status = SceneKit::Label(section, "Status", {0, 1, 0}, "", 0.6f, 10, 13);
    // On the holder, not on the section: the section starts hidden, and the game has to keep
    // watching for it to show.
    auto& game = links.gameHolder->AddComponent<SinglePlayerGame>();
    auto& back = SceneKit::Button(section, "BackButton", {0, -11, 0}, {5, 1.8f}, Tr("Back"),
                                  *links.gameHolder, "onSinglePlayerBack");
    game.SinglePlayerSection = &section;
    game.LobbySection = links.lobbySection;
    game.Lobby = links.lobby;
    game.StartSection = links.startSection;
    game.LoginSection = links.loginSection;
    game.services = links.services;
    game.Status = &status;
    game.BackButton = &back.Object();
    // Drawn like the lobby's own buttons, in the place of the first one a guest has no use for.
    constexpr Vector2 lobbyButton{8, 1.6f};
    auto& leave = SceneKit::Button(*links.lobbySection, "MainMenuButton", links.leaveButtonAt, lobbyButton,
                                   Tr("Main menu"), *links.gameHolder, "onSinglePlayerLeave");
    // The side is 1.6 * 0.7 = 1.12, so the icon's centre lies at -4 + 1.12 = -2.88, near the
    // button's left end.
    const float side = lobbyButton.y * 0.7f;
    SceneKit::Icon(leave.Object(), "Icon", {-lobbyButton.x / 2 + side, 0, 0}, {side, side}, Art::BackIcon,
                   21);
    leave.Object().SetActive(false);
    game.OnlineOnly = links.onlineOnly;
    game.LeaveButton = &leave.Object();
    return {section, game, status, back, leave};
}

} // namespace bf
