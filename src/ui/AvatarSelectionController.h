#pragma once

#include "platform/Component.h"
#include "ui/OnSelectGoto.h"

namespace bf {

class GameObject;
class Services;

// The avatar selection screen, on the screen's section: stores and sends the chosen avatar and
// handles the screen's continue and back buttons ("onContinueClicked", "onBackClicked").
class AvatarSelectionController : public Component {
public:
    // Where continue leads; the screen that opens this one sets it (the start screen for single play).
    static OnSelectGoto Action;

    // The single-player section that continue opens; set up by the scene.
    GameObject* SectionSinglePlayer = nullptr;
    // The account-service client, set by the scene.
    Services* services = nullptr;
    // The continue button, shown only on the way to single play; set up by the scene.
    GameObject* ContinueButton = nullptr;

    // Registers the buttons' handlers.
    AvatarSelectionController();

    // The account-service client in use, or null when there is none.
    Services* AccountService() const;

    // Logs the item's number and takes avatar index - 1: kept locally for single play, sent to the
    // account service otherwise; the screen stays.
    void onAvatarSelect(int index);

    // Opens the single-player section, only when Action is StartSinglePlayer.
    void onContinueClicked();

    // Goes back a screen.
    void onBackClicked();

protected:
    // Shows the continue button only on the way to single play.
    void OnShown() override;
};

} // namespace bf
