#pragma once

#include "account/Services.h"
#include "platform/Translation.h"
#include "ui/GenericButton.h"
#include "ui/NavigationMain.h"
#include "ui/SinglePlayerMultiPlayerController.h"
#include "ui/TextInputBehaviour.h"

namespace bf::test {

// Clears everything the client keeps in statics (buttons, navigation, text input, the game mode,
// the account service's instance), so that a whole client built next starts as in a fresh process.
inline void ResetClientStatics() {
    GenericButton::ResetForTests();
    NavigationMain::ResetForTests();
    TextInputBehaviour::ResetForTests();
    SinglePlayerMultiPlayerController::ResetForTests();
    Services::ResetInstance();
    Translation::ResetForTests();
}

} // namespace bf::test
