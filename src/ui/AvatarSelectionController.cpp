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

void AvatarSelectionController::OnShown() {
    SetShown(ContinueButton, Action == OnSelectGoto::StartSinglePlayer);
}

void AvatarSelectionController::onAvatarSelect(int index) {
    GetLog().Write(std::to_string(index));
    auto* account = AccountService();
    if (account == nullptr) {
        GetLog().Write("AvatarSelectionController: no account service, the avatar is not kept");
        return;
    }
    // The screen stays until Continue or Back. Single play has no account to tell: the guest's
    // pick is kept here and goes to the computer opponent's server when it starts.
    if (Action == OnSelectGoto::StartSinglePlayer) {
        account->myAvatar = index - 1;
    } else {
        account->setAvatar(index - 1);
    }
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
