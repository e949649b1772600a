/*
 * Turns a fresh, unmodified Escape press into a button press. Update scans the frame's key events,
 * Current picks the first entry of WaysBack that the keyboard focus finds pressable, and that
 * button delivers its own message.
 */
#include "ui/BackKey.h"

#include "platform/Input.h"
#include "platform/Keys.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "ui/GenericButton.h"
#include "ui/KeyboardFocus.h"

#include <algorithm>

namespace bf {

GenericButton* BackKey::Current() const {
    if (focus == nullptr) {
        return nullptr;
    }
    const auto found = std::find_if(WaysBack.begin(), WaysBack.end(), [this](GenericButton* button) {
        return button != nullptr && focus->IsPressable(*button);
    });
    return found == WaysBack.end() ? nullptr : *found;
}

void BackKey::Update() {
    const auto& keys = GetScene().GetInput().KeyEvents();
    const bool pressed = std::any_of(keys.begin(), keys.end(), [](const KeyEvent& key) {
        return key.down && !key.repeat && key.key == Key::Escape && key.modifiers == Modifiers::None;
    });
    if (!pressed) {
        return;
    }
    if (auto* button = Current()) {
        // While a finger or the mouse holds the press lock, this call delivers nothing, and
        // nothing is logged.
        button->SimulateDispatchEvent();
    } else {
        GetLog().Write("Escape: the shown screen has no way back");
    }
}

} // namespace bf
