/*
 * Keeps a checked state and shows one of two objects for it. Toggle goes through doCheck or
 * doUncheck, and both end in Show, which swaps the objects and may start a slide. The resting
 * positions are saved at first activation, before this code starts any slide, because each slide
 * ends at them.
 */
#include "ui/BasicCheckbox.h"

#include "platform/GameObject.h"
#include "platform/Scene.h"

namespace bf {

BasicCheckbox::BasicCheckbox() {
    OnMessage("Toggle", [this] { Toggle(); });
}

void BasicCheckbox::OnFirstActivation() {
    if (objectChecked != nullptr) {
        objectCheckedLocalPosition = objectChecked->LocalPosition();
    }
    if (objectUnchecked != nullptr) {
        objectUncheckedLocalPosition = objectUnchecked->LocalPosition();
    }
    if (IsChecked) {
        doCheck(false);
    } else {
        doUncheck(false);
    }
}

void BasicCheckbox::Toggle() {
    if (IsChecked) {
        doUncheck(true);
    } else {
        doCheck(true);
    }
    // The state has already changed here, so subscribers receive the new value.
    if (onToggle.HasSubscribers()) {
        onToggle.Raise(*this, CheckboxEventArgs{IsChecked});
    }
}

void BasicCheckbox::doCheck(bool animate) {
    IsChecked = true;
    Show(objectChecked, objectUnchecked, objectCheckedLocalPosition, animate);
}

void BasicCheckbox::doUncheck(bool animate) {
    IsChecked = false;
    Show(objectUnchecked, objectChecked, objectUncheckedLocalPosition, animate);
}

void BasicCheckbox::Show(GameObject* shown, GameObject* hidden, Vector3 savedPosition, bool animate) {
    SetShown(shown, true);
    SetShown(hidden, false);
    // The swap above still happens when one object is missing; only the slide needs both.
    if (!animate || shown == nullptr || hidden == nullptr) {
        return;
    }
    // The shown object slides from the other object's x back to its own place.
    shown->SetLocalPosition(savedPosition);
    // With the hidden object at x = 40 and the saved place at x = 10, the slide runs from 40 to 10
    // on the shown object's own y and z.
    const Vector3 from{hidden->LocalPosition().x, savedPosition.y, savedPosition.z};
    GetScene().Tweens().MoveFrom(*shown, from, SlideSeconds);
}

} // namespace bf
