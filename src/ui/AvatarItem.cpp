/*
 * Keeps one highlighted choice among the avatar items through a shared static pointer. Showing an
 * item highlights it if it matches the account's avatar; selecting one highlights it first, then
 * passes its number to the controller.
 */
#include "ui/AvatarItem.h"

#include "account/Services.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "ui/AvatarSelectionController.h"

namespace bf {

AvatarItem* AvatarItem::activeSelection = nullptr;

AvatarItem::AvatarItem() {
    OnMessage("OnSelect", [this] { OnSelect(); });
}

AvatarItem::~AvatarItem() {
    Forget();
}

void AvatarItem::OnShown() {
    const Services* account =
        avatarSelectController != nullptr ? avatarSelectController->AccountService() : nullptr;
    // Index is one above the avatar index, so myAvatar 2 matches the item with Index 3.
    if (account != nullptr && Index == account->myAvatar + 1) {
        Highlight();
    }
}

void AvatarItem::OnSelect() {
    Highlight();
    if (avatarSelectController == nullptr) {
        GetLog().Write("AvatarItem: no controller for item " + std::to_string(Index));
        return;
    }
    avatarSelectController->onAvatarSelect(Index);
}

void AvatarItem::OnDestroyed() {
    Forget();
}

void AvatarItem::Highlight() {
    // The old highlight goes off before the new one goes on, so selecting the active item again
    // leaves it lit.
    if (activeSelection != nullptr && activeSelection->Selected != nullptr) {
        activeSelection->Selected->SetActive(false);
    }
    activeSelection = this;
    SetShown(Selected, true);
}

// Called from both OnDestroyed and the destructor; a repeat call changes nothing, and another
// item's selection is left alone.
void AvatarItem::Forget() {
    // The class-level selection must never point at an item that is gone.
    if (activeSelection == this) {
        activeSelection = nullptr;
    }
}

} // namespace bf
