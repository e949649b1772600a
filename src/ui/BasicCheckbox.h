#pragma once

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Math.h"
#include "ui/CheckboxEventArgs.h"

namespace bf {

class GameObject;

// A two-state checkbox: shows the checked or the unchecked object, slides the newly shown one in
// from the other's place when toggled, and reports each toggle.
class BasicCheckbox : public Component {
public:
    // How long the slide of a toggle lasts, in seconds.
    static constexpr double SlideSeconds = 0.4;

    // Registers "Toggle" so that a GenericButton can press the checkbox.
    BasicCheckbox();

    // Shown while unchecked.
    GameObject* objectUnchecked = nullptr;
    // Shown while checked.
    GameObject* objectChecked = nullptr;
    // The state; the value set up by the scene is the start state.
    bool IsChecked = false;
    // The checked object's local position, saved when the checkbox starts.
    Vector3 objectCheckedLocalPosition;
    // The unchecked object's local position, saved when the checkbox starts.
    Vector3 objectUncheckedLocalPosition;
    // Raised after every Toggle with the new state.
    Event<BasicCheckbox&, const CheckboxEventArgs&> onToggle;

    // Flips the state with the slide, then raises onToggle.
    void Toggle();

    // Checks, sliding the checked object in when animate; raises nothing.
    void doCheck(bool animate);

    // Unchecks, sliding the unchecked object in when animate; raises nothing.
    void doUncheck(bool animate);

protected:
    // Saves both local positions and shows the start state without a slide.
    void OnFirstActivation() override;

private:
    void Show(GameObject* shown, GameObject* hidden, Vector3 savedPosition, bool animate);
};

} // namespace bf
