#pragma once

#include "platform/Component.h"
#include "ui/FocusRing.h"

#include <cstdint>
#include <optional>

namespace bf {

class GameBoard;
class GameObject;
class KeyboardFocus;

// Shooting with the keyboard alone, while the shooting grid shows (on the grid's object). When the
// user's turn begins the keyboard is on the grid at the cell aimed at last (the centre at first):
// the arrows move the aim one cell over every cell, the ones already shot included, which the ring
// marks in the miss colour instead of the focus colour, and Enter shoots at an unshot cell. Tab
// still walks the screen's buttons, and Enter then presses the focused one; the next arrow brings
// the keyboard back to the grid. In the opponent's turn, or under a box or the result, the aim
// rests and the arrows are the focus's again.
class KeyboardShooting : public Component {
public:
    // The board whose shooting-grid cells are aimed at.
    GameBoard* gameBoard = nullptr;
    // The cover over the grid while the opponent shoots.
    GameObject* GridBlocker = nullptr;
    // The keyboard focus, whose arrows this takes in the user's turn; may be null.
    KeyboardFocus* focus = nullptr;

    // The aimed cell, X and Y from 0.
    std::int32_t AimX() const { return x_; }
    std::int32_t AimY() const { return y_; }
    // Whether the keyboard is on the grid now (the user's turn, nothing over the grid).
    bool Aiming() const { return aiming_; }
    // Whether the aimed cell was shot already.
    bool AimIsShot() const;

protected:
    void OnCreated() override;
    void OnShown() override;
    void OnHidden() override;
    void Update() override;

private:
    GameObject* AimedButton() const;
    bool UsersTurn() const;
    void SetAiming(bool aiming);
    void TakeFocusedCell();
    void Move(std::int32_t dx, std::int32_t dy);
    void ShowRing();

    std::int32_t x_ = 4;
    std::int32_t y_ = 4;
    bool aiming_ = false;
    std::optional<FocusRing> aimRing_;
    std::optional<FocusRing> shotRing_;
};

} // namespace bf
