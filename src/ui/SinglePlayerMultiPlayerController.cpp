/*
 * Handles the two buttons of the start screen: each handler records the choice, sets the avatar
 * selection's shared Action and leaves this object's section for the next one.
 */
#include "ui/SinglePlayerMultiPlayerController.h"

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Translation.h"
#include "ui/AvatarSelectionController.h"
#include "ui/NavigationMain.h"

namespace bf {

bool SinglePlayerMultiPlayerController::isSinglePlayerSelected = false;

SinglePlayerMultiPlayerController::SinglePlayerMultiPlayerController() {
    OnMessage("onSinglePlayerClicked", [this] { onSinglePlayerClicked(); });
    OnMessage("onMultiPlayerClicked", [this] { onMultiPlayerClicked(); });
}

void SinglePlayerMultiPlayerController::onSinglePlayerClicked() {
    GetLog().Write("onSinglePlayerClicked");
    isSinglePlayerSelected = true;
    // Set before navigating, so the avatar selection already knows where to continue when it
    // appears; it stays set even if there is no section to go to.
    AvatarSelectionController::Action = OnSelectGoto::StartSinglePlayer;
    if (AvatarSelect == nullptr) {
        GetLog().Write("SinglePlayerMultiPlayerController: no avatar selection section");
        return;
    }
    // N_ only marks the title for translation, because the header translates it when showing it.
    NavigationMain::NavigateTo(*AvatarSelect, Object(), true, N_("Avatar Select"));
}

void SinglePlayerMultiPlayerController::onMultiPlayerClicked() {
    isSinglePlayerSelected = false;
    // The avatar screen is the online profile editor from here on.
    AvatarSelectionController::Action = OnSelectGoto::StartMultiPlayer;
    if (LoginScreen == nullptr) {
        GetLog().Write("SinglePlayerMultiPlayerController: no login section");
    } else {
        NavigationMain::NavigateTo(*LoginScreen, Object(), true, N_("Login"));
    }
    GetLog().Write("onMultiPlayerClicked");
}

// Clears this class's flag alone; AvatarSelectionController::Action keeps its last value.
void SinglePlayerMultiPlayerController::ResetForTests() {
    isSinglePlayerSelected = false;
}

} // namespace bf
