#pragma once

#include "platform/Component.h"

namespace bf {

// One cell of a grid (the shooting grid or the mini board) and its four display parts. Parts a
// grid does not use may be left unset.
class BoardSquare : public Component {
public:
    // Shown when a shot at this cell missed (the player's on the grid, the opponent's on the mini board).
    GameObject* ShotMissed = nullptr;
    // Shown when the player's shot at this cell of the shooting grid hit.
    GameObject* ShotSucceed = nullptr;
    // Shown when the opponent's shot at this cell of the mini board hit.
    GameObject* ShotAlternative = nullptr;
    // The touchable button, shown while the cell can still be shot at.
    GameObject* ButtonObject = nullptr;

    // The shooting grid's clean look: no marker, button shown.
    void ShowClean();

    // Hides the two markers the opponent's shots leave on the mini board.
    void ClearOpponentMarks();
};

} // namespace bf
