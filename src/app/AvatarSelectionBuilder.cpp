/*
 * Builds the avatar picker as two hidden sibling sections under one parent and ties them to a
 * single AvatarSelectionController. The controller sits on the selection section, which is also
 * where the back and continue buttons send their messages. An item instead receives its own press
 * as OnSelect and holds pointers to the controller and to its own highlight. The selection section
 * has to exist first, because the controller, buttons and items all hang from it.
 */
#include "app/AvatarSelectionBuilder.h"

#include "app/SceneKit.h"
#include "platform/Displays.h"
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
constexpr float ItemSize = 4.0f;
constexpr float FirstRowY = 7.6f;
constexpr float ButtonsY = -11.0f;

AvatarSelectionController& AddController(GameObject& section, Services* services) {
    auto& controller = section.AddComponent<AvatarSelectionController>();
    controller.services = services;
    return controller;
}

GameObject& BuildSinglePlayerSection(GameObject& parent) {
    auto& section = SceneKit::Screen(parent, "SinglePlayerSection", false);
    SceneKit::Label(section, "Title", {0, 4, 0}, "Single player", 1.0f);
    return section;
}

} // namespace

// Members are initialised in the order the header declares them, so Section must stay declared
// above Controller and the buttons, which are built on it.
AvatarSelectionBuilder::AvatarSelectionBuilder(GameObject& parent, Services* services)
    : Section(SceneKit::Screen(parent, "AvatarSelectionSection", false)),
      Controller(AddController(Section, services)), SinglePlayerSection(BuildSinglePlayerSection(parent)),
      BackButton(SceneKit::Button(Section, "BackButton", {-3.6f, ButtonsY, 0}, {5, 1.8f}, "Back", Section,
                                  "onBackClicked")),
      ContinueButton(SceneKit::Button(Section, "ContinueButton", {3.6f, ButtonsY, 0}, {5, 1.8f}, "Continue",
                                      Section, "onContinueClicked")) {
    Controller.SectionSinglePlayer = &SinglePlayerSection;
    for (int index = 1; index <= BasicAvatar::PortraitCount; ++index) {
        Items.push_back(&BuildItem(index));
    }
}

// The index counts from 1, the position from 0. Index 5 is position 4: 4 % 3 - 1 = 0 puts it at x
// 0, and 4 / 3 = 1 puts it one row down, at y 7.6 - 4.6 = 3.0.
AvatarItem& AvatarSelectionBuilder::BuildItem(int index) {
    const int position = index - 1;
    const Vector3 centre{static_cast<float>(position % Columns - 1) * Pitch,
                         FirstRowY - static_cast<float>(position / Columns) * Pitch, 0};
    auto& object = SceneKit::HitPanel(Section, "AvatarItem" + std::to_string(index), centre,
                                      {ItemSize, ItemSize}, SceneKit::Deck, 10);

    // The highlight is a frame behind the item, hidden until the item is the selection.
    auto& highlight = SceneKit::Panel(object, "Selected", {0, 0, 0}, {ItemSize + 0.4f, ItemSize + 0.4f},
                                      SceneKit::Accent, 9);
    highlight.SetActive(false);
    auto& portrait = object.CreateChild("Portrait");
    // Orders 9, 10 and 11 stack highlight, panel and portrait. The highlight is 4.4 wide behind a
    // panel 4 wide, so 0.2 of it shows on each side.
    portrait.SetDrawOrder(11);
    portrait.AddComponent<ImageDisplay>(Vector2{ItemSize - 0.6f, ItemSize - 0.6f}, Colour{},
                                        BasicAvatar::PortraitImageName(position));

    auto& item = object.AddComponent<AvatarItem>();
    item.Selected = &highlight;
    item.Index = index;
    item.avatarSelectController = &Controller;
    SceneKit::Pressable(object, object, "OnSelect");
    return item;
}

} // namespace bf
