/*
 * Fills the start section with its two choices and with the box that asks about a pasted invite
 * link. The controller and the InviteLinkPaste both sit on the section itself, and all four
 * buttons send their messages there. The box and the status line start hidden and without text,
 * and the InviteLinkPaste gets pointers to them.
 */
#include "app/StartScreenBuilder.h"

#include "app/InviteLinkPaste.h"
#include "app/SceneKit.h"
#include "platform/Displays.h"
#include "platform/Translation.h"
#include "ui/GenericButton.h"
#include "ui/SinglePlayerMultiPlayerController.h"
#include "ui/TypeScale.h"

namespace bf {

namespace {

// Over everything else of the start screen.
constexpr int BoxOrder = 200;
// The question box is taller than the other boxes: it shows the server's address and thumbprint.
constexpr Vector2 InviteFrame{14, 13};

} // namespace

StartScreenBuilder::Objects StartScreenBuilder::Build(GameObject& startSection, GameObject* avatarSelect,
                                                      GameObject* loginScreen) {
    auto& controller = startSection.AddComponent<SinglePlayerMultiPlayerController>();
    controller.AvatarSelect = avatarSelect;
    controller.LoginScreen = loginScreen;
    constexpr Vector2 size{10, 2};
    auto& single = SceneKit::Button(startSection, "SinglePlayerButton", {0, 1, 0}, size, Tr("Single player"),
                                    startSection, "onSinglePlayerClicked");
    auto& multi = SceneKit::Button(startSection, "MultiPlayerButton", {0, -2, 0}, size, Tr("Multi-player"),
                                   startSection, "onMultiPlayerClicked");

    auto& invite = startSection.AddComponent<InviteLinkPaste>();
    auto& status = SceneKit::Label(startSection, "InviteStatus", {0, -4.8f, 0}, "", TypeScale::Body, 20, 13);
    status.Object().SetActive(false);
    invite.Status = &status;

    auto& box = startSection.CreateChild("InviteBox");
    box.SetLocalPosition({0, 0, -1});
    box.SetActive(false);
    // The layers go up from BoxOrder: shade 200, frame 201, texts 202, buttons 203. The shade is a
    // hit panel of full-screen size, so that presses beside the frame do not reach the start
    // screen's buttons.
    SceneKit::HitPanel(box, "Shade", {0, 0, 0}, SceneKit::FullScreen, SceneKit::Shade, BoxOrder);
    SceneKit::Panel(box, "Frame", {0, 0, 0}, InviteFrame, SceneKit::Deck, BoxOrder + 1);
    auto& title =
        SceneKit::Label(box, "Title", {0, 5.4f, 0}, "", TypeScale::Large, BoxOrder + 2, InviteFrame.x - 1);
    auto& text =
        SceneKit::Label(box, "Text", {0, 0.6f, 0}, "", TypeScale::Body, BoxOrder + 2, InviteFrame.x - 1.5f);
    // At x = -3.2 and 3.2 with a width of 5, the buttons span -5.7 to -0.7 and 0.7 to 5.7, inside
    // the frame's -7 to 7. Their lower edge is at -5.2 - 0.8 = -6, above the frame's at -6.5.
    constexpr Vector2 buttonSize{5, 1.6f};
    constexpr float buttonsY = -5.2f;
    // Cancel, which adds nothing, comes first.
    auto& cancel = SceneKit::Button(box, "CancelButton", {-3.2f, buttonsY, 0}, buttonSize, Tr("Cancel"),
                                    startSection, "onJoinCancelled", BoxOrder + 3);
    auto& join = SceneKit::Button(box, "JoinButton", {3.2f, buttonsY, 0}, buttonSize, Tr("Join"),
                                  startSection, "onJoinClicked", BoxOrder + 3);
    invite.Box = &box;
    invite.BoxTitle = &title;
    invite.BoxText = &text;
    // The order must be that of the fields in Objects, where join stands before cancel although it
    // is built after it. Both are GenericButton references, so the compiler would accept them
    // swapped.
    return {controller, single, multi, invite, box, join, cancel, status};
}

} // namespace bf
