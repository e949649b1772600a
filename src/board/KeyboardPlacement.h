#pragma once

#include "platform/Component.h"
#include "ui/FocusRing.h"

#include <cstdint>
#include <optional>

namespace bf {

class GameBoard;
class GameObject;
class KeyboardFocus;

// Laying the fleet with the keyboard alone, while the placement shows (on the ships' holder): a
// ring marks the selected ship, Space selects the next one and the keys 2 to 5 the ship of that
// size; the arrow keys move it a cell (past the ships in its way, never off the board), R turns it
// where it lies (pulled back onto the board when its end would stick out), and Enter is Ready
// unless the keyboard focus has a button to press. A move or turn that breaks the rules is not
// made. Once Ready has been pressed (the button is gone), the keys no longer move the fleet.
class KeyboardPlacement : public Component {
public:
    // The board whose fleet is moved and validated.
    GameBoard* gameBoard = nullptr;
    // The Ready button (with its GenericButton), pressed by Enter.
    GameObject* ReadyButton = nullptr;
    // The keyboard focus, whose arrows this placement takes while it shows; may be null.
    KeyboardFocus* focus = nullptr;

    // The size of the selected ship (2 to 5).
    std::int32_t SelectedSize() const { return selected_; }

protected:
    void OnCreated() override;
    void OnShown() override;
    void OnHidden() override;
    void Update() override;

private:
    GameObject* Selected() const;
    bool ReadyShown() const;
    void Move(std::int32_t dx, std::int32_t dy);
    void Turn();
    // Lays the selected ship there if the fleet stays legal; returns whether it did.
    bool TryLay(std::int32_t x, std::int32_t y, bool horizontal);
    void PressReady();

    std::int32_t selected_ = 2;
    std::optional<FocusRing> ring_;
};

} // namespace bf
