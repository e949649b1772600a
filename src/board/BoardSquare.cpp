/*
 * Switches a cell's marker and button objects between looks; neither method touches a boat or any
 * game state.
 */
#include "board/BoardSquare.h"

#include "platform/GameObject.h"

namespace bf {
void BoardSquare::ShowClean() {
    SetShown(ShotAlternative, false);
    SetShown(ShotMissed, false);
    SetShown(ShotSucceed, false);
    SetShown(ButtonObject, true);
}

void BoardSquare::ClearOpponentMarks() {
    SetShown(ShotAlternative, false);
    SetShown(ShotMissed, false);
}

} // namespace bf
