/*
 * Builds scene objects from a few layered helpers, most of which create a child under the given
 * parent, set its place and draw order, and attach the component that draws it. The larger pieces
 * are stacks of the smaller ones: a button is a hit panel with a label one order above it, and a
 * modal is a shade, a frame and a text at rising orders. A press travels through GenericButton,
 * which holds a target object and the message to send it. Modals and wait popups are left
 * inactive, so the caller decides when they show.
 */
#include "app/SceneKit.h"

#include "platform/Displays.h"
#include "platform/Shape.h"
#include "platform/Translation.h"
#include "ui/GenericButton.h"
#include "ui/ShrinkToFit.h"
#include "ui/TextInputBehaviour.h"
#include "ui/TypeScale.h"

#include <algorithm>

namespace bf::SceneKit {

GameObject& Section(GameObject& parent, const std::string& name, bool visible) {
    auto& section = parent.CreateChild(name);
    section.SetActive(visible);
    return section;
}

GameObject& Screen(GameObject& parent, const std::string& name, bool visible, Colour background) {
    auto& section = Section(parent, name, visible);
    // Depth 5 puts the background behind elements at depth 0, just as Modal's -1 brings a box in
    // front of them.
    Panel(section, "Background", {0, 0, 5}, FullScreen, background, BackgroundOrder);
    return section;
}

GameObject& Panel(GameObject& parent, const std::string& name, Vector3 position, Vector2 size, Colour colour,
                  int drawOrder) {
    auto& panel = parent.CreateChild(name);
    panel.SetLocalPosition(position);
    panel.SetDrawOrder(drawOrder);
    panel.AddComponent<ImageDisplay>(size, colour);
    return panel;
}

GameObject& HitPanel(GameObject& parent, const std::string& name, Vector3 position, Vector2 size,
                     Colour colour, int drawOrder) {
    auto& panel = Panel(parent, name, position, size, colour, drawOrder);
    // The hit shape takes the same size as the drawn rectangle, so the area that answers touches
    // is the area that is seen.
    panel.AddComponent<BoxShape2D>(size);
    return panel;
}

GameObject& Icon(GameObject& parent, const std::string& name, Vector3 position, Vector2 size,
                 const std::string& image, int drawOrder) {
    auto& icon = parent.CreateChild(name);
    icon.SetLocalPosition(position);
    icon.SetDrawOrder(drawOrder);
    icon.AddComponent<ImageDisplay>(size, Palette::Untinted, image);
    return icon;
}

TextDisplay& Label(GameObject& parent, const std::string& name, Vector3 position, const std::string& text,
                   float fontSize, int drawOrder, float wrapWidth) {
    auto& label = parent.CreateChild(name);
    label.SetLocalPosition(position);
    label.SetDrawOrder(drawOrder);
    auto& display = label.AddComponent<TextDisplay>(text, fontSize, wrapWidth);
    display.colour = Ink;
    return display;
}

GenericButton& Pressable(GameObject& object, GameObject& target, const std::string& message) {
    auto& button = object.AddComponent<GenericButton>();
    // The button keeps the target's address, so the target must still exist whenever the button
    // can be pressed.
    button.target = &target;
    button.broadcastMessage = message;
    return button;
}

GenericButton& Button(GameObject& parent, const std::string& name, Vector3 position, Vector2 size,
                      const std::string& caption, GameObject& target, const std::string& message,
                      int drawOrder) {
    auto& object = HitPanel(parent, name, position, size, Accent, drawOrder);
    // An empty caption creates no "Caption" child at all. IconButton relies on this, and code that
    // looks the child up by name needs a button built with some text.
    if (!caption.empty()) {
        constexpr float captionSize = 0.6f;
        auto& label = Label(object, "Caption", {0, 0, 0}, caption, captionSize, drawOrder + 1);
        label.colour = Palette::TextOnAccent;
        // A caption too long for its button is drawn smaller, a little inside the button's edges.
        auto& fit = label.Object().AddComponent<ShrinkToFit>();
        fit.text = &label;
        fit.fullSize = captionSize;
        // The caption's size doubles as the margin, 0.3 on each side: a button 9 wide leaves 8.4
        // for the text.
        fit.width = size.x - captionSize;
        fit.minSize = TypeScale::Small;
    }
    return Pressable(object, target, message);
}

GenericButton& IconButton(GameObject& parent, const std::string& name, Vector3 position, Vector2 size,
                          const std::string& image, GameObject& target, const std::string& message,
                          int drawOrder) {
    auto& button = Button(parent, name, position, size, "", target, message, drawOrder);
    // The icon is a square of 70% of the shorter side, so a button of 1.8 by 1.6 gets an icon of
    // 1.12.
    const float side = std::min(size.x, size.y) * 0.7f;
    Icon(button.Object(), "Icon", {0, 0, 0}, {side, side}, image, drawOrder + 1);
    return button;
}

void MarkDestructive(GenericButton& button) {
    // A button without an ImageDisplay is left as it is. Only the face changes; the caption keeps
    // its colour.
    if (auto* face = button.Object().GetComponent<ImageDisplay>()) {
        face->colour = Palette::Hit;
    }
}

GameObject& Modal(GameObject& parent, const std::string& name, const std::string& text, int drawOrder,
                  float frameY) {
    auto& modal = parent.CreateChild(name);
    // In front of whatever else the parent holds at the same order; the shade stays over the whole
    // view wherever the frame stands.
    modal.SetLocalPosition({0, frameY, -1});
    // The shade is a child of the modal, so it has to undo the modal's own offset: with frameY -4
    // it stands at +4 inside the modal, back at the parent's middle.
    HitPanel(modal, "Shade", {0, -frameY, 0}, FullScreen, Shade, drawOrder);
    Panel(modal, "Frame", {0, 0, 0}, ModalFrame, Deck, drawOrder + 1);
    constexpr float margin = 1.5f;
    // With a frame 12 wide the text wraps at 10.5, which leaves 0.75 free at each side.
    Label(modal, "Text", {0, 1.2f, 0}, text, TypeScale::Body, drawOrder + 2, ModalFrame.x - margin);
    modal.SetActive(false);
    return modal;
}

GenericButton& ModalButton(GameObject& modal, const std::string& name, float x, const std::string& caption,
                           GameObject& target, const std::string& message, int drawOrder) {
    constexpr Vector2 size{4.4f, 1.6f};
    // The order passed here must be the one given to Modal: the button's face then lands at +3 and
    // its caption at +4, above the text at +2.
    return Button(modal, name, {x, -1.6f, 0}, size, caption, target, message, drawOrder + 3);
}

MessageBox OkBox(GameObject& parent, const std::string& name, const std::string& text, GameObject& target,
                 const std::string& message, int drawOrder, float frameY) {
    auto& box = Modal(parent, name, text, drawOrder, frameY);
    return {box, ModalButton(box, "OkButton", 0, Tr("OK"), target, message, drawOrder)};
}

float FrameYBelow(float fieldY, float fieldHeight) {
    constexpr float gap = 0.25f;
    // For a field at 5 of height 1.6 this is 5 - 0.8 - 0.25 - 3 = 0.95, so the frame's top edge is
    // at 3.95, a quarter unit below the field's lower edge at 4.2.
    return fieldY - fieldHeight / 2 - gap - ModalFrame.y / 2;
}

GameObject& WaitPopup(GameObject& parent, const std::string& name, const std::string& text, int drawOrder,
                      Vector3 centre, Vector2 size) {
    // Two units forward, one more than a modal, so the popup comes in front of a modal of the same
    // parent and order.
    auto& popup = HitPanel(parent, name, {centre.x, centre.y, centre.z - 2}, size, Shade, drawOrder);
    Label(popup, "Text", {0, 0, 0}, text, TypeScale::Large, drawOrder + 1);
    popup.SetActive(false);
    return popup;
}

TextInputBehaviour& TextField(GameObject& parent, const std::string& name, Vector3 position, Vector2 size,
                              const std::string& hint, bool password, int drawOrder, int maxChars) {
    auto& object = HitPanel(parent, name, position, size, Deck, drawOrder);
    auto& text = Label(object, "Text", {0, 0, 0}, "", 0.6f, drawOrder + 1);
    // The placeholder has the same place and order as the text, so the two would overlap if both
    // had something to show.
    auto& placeholder = Label(object, "Placeholder", {0, 0, 0}, hint, 0.6f, drawOrder + 1);
    placeholder.colour = Hint;
    auto& input = object.AddComponent<TextInputBehaviour>();
    input.textMesh = &text;
    input.Placeholder = &placeholder.Object();
    input.Description = hint;
    input.IsPassword = password;
    input.MaxChars = maxChars;
    // The object is its own target because the TextInputBehaviour that handles the message sits on
    // it.
    Pressable(object, object, "activate");
    return input;
}

} // namespace bf::SceneKit
