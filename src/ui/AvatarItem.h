#pragma once

#include "platform/Component.h"

namespace bf {

class AvatarSelectionController;
class GameObject;

// One choice of the avatar selection screen; its button sends "OnSelect" to it. At most one item,
// the active selection, shows its highlight.
class AvatarItem : public Component {
public:
    // The highlight.
    GameObject* Selected = nullptr;
    // The avatar index + 1; set up by the scene.
    int Index = 0;
    // The screen's controller.
    AvatarSelectionController* avatarSelectController = nullptr;

    // The item currently highlighted, or null.
    static AvatarItem* activeSelection;

    // Registers "OnSelect" for the item's button.
    AvatarItem();
    ~AvatarItem() override;

    // Highlights this item alone and hands its number to the controller.
    void OnSelect();

protected:
    // Highlights this item alone when it stands for the user's avatar.
    void OnShown() override;
    void OnDestroyed() override;

private:
    void Highlight();
    void Forget();
};

} // namespace bf
