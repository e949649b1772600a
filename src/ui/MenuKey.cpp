/*
 * Gives the Menu key a button to press, ignoring repeats and modified presses. Update finds the
 * key event, Current takes the first pressable entry of Menus or else the choice of the BackKey,
 * and the button delivers its message unless a press is in progress.
 */
#include "ui/MenuKey.h"

#include "platform/Input.h"
#include "platform/Keys.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "ui/BackKey.h"
#include "ui/GenericButton.h"
#include "ui/KeyboardFocus.h"

#include <algorithm>

namespace bf {

GenericButton* MenuKey::Current() const {
    // A missing focus ends the search here, so wayBack is not asked either.
    if (focus == nullptr) {
        return nullptr;
    }
    const auto found = std::find_if(Menus.begin(), Menus.end(), [this](GenericButton* button) {
        return button != nullptr && focus->IsPressable(*button);
    });
    if (found != Menus.end()) {
        return *found;
    }
    return wayBack != nullptr ? wayBack->Current() : nullptr;
}

void MenuKey::Update() {
    const auto& keys = GetScene().GetInput().KeyEvents();
    const bool pressed = std::any_of(keys.begin(), keys.end(), [](const KeyEvent& key) {
        return key.down && !key.repeat && key.key == Key::Menu && key.modifiers == Modifiers::None;
    });
    if (!pressed) {
        return;
    }
    if (auto* button = Current()) {
        button->SimulateDispatchEvent();
    } else {
        GetLog().Write("Menu: the shown screen has no menu and no way back");
    }
}

} // namespace bf
