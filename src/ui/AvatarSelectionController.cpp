#include "ui/AvatarSelectionController.h"

#include "account/Services.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "ui/NavigationMain.h"

#include <string>

namespace bf {

OnSelectGoto AvatarSelectionController::Action = OnSelectGoto::StartSinglePlayer;

AvatarSelectionController::AvatarSelectionController() {
    OnMessage("onContinueClicked", [this] { onContinueClicked(); });
    OnMessage("onBackClicked", [this] { onBackClicked(); });
}

Services* AvatarSelectionController::AccountService() const {
    return services;
}

void AvatarSelectionController::onAvatarSelect(int index) {
    GetLog().Write(std::to_string(index));
    if (auto* account = AccountService()) {
        account->setAvatar(index - 1);
    } else {
        GetLog().Write("AvatarSelectionController: no account service, the avatar is not sent");
    }
    NavigationMain::Back();
}

void AvatarSelectionController::onContinueClicked() {
    if (Action != OnSelectGoto::StartSinglePlayer) {
        return;
    }
    if (SectionSinglePlayer == nullptr) {
        GetLog().Write("AvatarSelectionController: no single-player section to continue to");
        return;
    }
    NavigationMain::NavigateTo(*SectionSinglePlayer, Object(), false, "");
}

void AvatarSelectionController::onBackClicked() {
    NavigationMain::Back();
}

} // namespace bf
