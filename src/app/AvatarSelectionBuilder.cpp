/*
 * Lays out the avatar selection screen, a grid of portraits above a Back and a Continue button,
 * and wires it to its controller. The section and controller are made first, because each item
 * keeps a pointer to the controller and both buttons name the section as their target. Press
 * handlers are given as text, so the compiler does not catch a renamed one.
 */
#include "app/AvatarSelectionBuilder.h"

#include "app/SceneKit.h"
#include "platform/Displays.h"
#include "platform/Translation.h"
#include "ui/AvatarItem.h"
#include "ui/AvatarSelectionController.h"
#include "ui/BasicAvatar.h"
#include "ui/GenericButton.h"

#include <string>

namespace bf {

namespace {

// The grid: three columns of items 4 units wide, 4.6 units apart, the first row below the header.
constexpr int Columns = 3;
constexpr float Pitch = 4.6f;
// Items leave a gap of 0.6, and the highlight frames, 4.4 wide, still clear each other by 0.2.
constexpr float ItemSize = 4.0f;
constexpr float FirstRowY = 7.6f;
// Leaves room for four rows, or 12 portraits: a fifth would be centred at 7.6 - 4 * 4.6 = -10.8,
// on top of the buttons.
constexpr float ButtonsY = -11.0f;

AvatarItem& BuildItem(GameObject& section, AvatarSelectionController& controller, int index) {
    // Indices start at 1, grid positions at 0. Index 6 is position 5: column 2, row 1, so x = 4.6
    // and y = 3.0.
    const int position = index - 1;
    const Vector3 centre{static_cast<float>(position % Columns - 1) * Pitch,
                         FirstRowY - static_cast<float>(position / Columns) * Pitch, 0};
    auto& object = SceneKit::HitPanel(section, "AvatarItem" + std::to_string(index), centre,
                                      {ItemSize, ItemSize}, SceneKit::Deck, 10);

    // The highlight is a frame behind the item, hidden until the item is the selection.
    auto& highlight = SceneKit::Panel(object, "Selected", {0, 0, 0}, {ItemSize + 0.4f, ItemSize + 0.4f},
                                      SceneKit::Accent, 9);
    highlight.SetActive(false);
    auto& portrait = object.CreateChild("Portrait");
    portrait.SetDrawOrder(11);
    portrait.AddComponent<ImageDisplay>(Vector2{ItemSize - 0.6f, ItemSize - 0.6f}, Colour{},
                                        BasicAvatar::PortraitImageName(position));

    auto& item = object.AddComponent<AvatarItem>();
    item.Selected = &highlight;
    // Keeps the index from 1, while the portrait image above is chosen by the position from 0.
    item.Index = index;
    item.avatarSelectController = &controller;
    SceneKit::Pressable(object, object, "OnSelect");
    return item;
}

} // namespace

AvatarSelectionBuilder::Objects AvatarSelectionBuilder::Build(GameObject& parent, const Links& links) {
    auto& section = SceneKit::Screen(parent, "AvatarSelectionSection", false);
    auto& controller = section.AddComponent<AvatarSelectionController>();
    controller.services = links.services;
    controller.SectionSinglePlayer = links.singlePlayerSection;
    std::vector<AvatarItem*> items;
    for (int index = 1; index <= BasicAvatar::PortraitCount; ++index) {
        items.push_back(&BuildItem(section, controller, index));
    }
    auto& back = SceneKit::Button(section, "BackButton", {-3.6f, ButtonsY, 0}, {5, 1.8f}, Tr("Back"), section,
                                  "onBackClicked");
    auto& next = SceneKit::Button(section, "ContinueButton", {3.6f, ButtonsY, 0}, {5, 1.8f}, Tr("Continue"),
                                  section, "onContinueClicked");
    // Can only be set now, since the button is built after the controller.
    controller.ContinueButton = &next.Object();
    return {section, controller, std::move(items), back, next};
}

} // namespace bf
