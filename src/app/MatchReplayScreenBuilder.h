#pragma once

#include "platform/GameObject.h"
#include "platform/Translation.h"

namespace bf {

class GenericButton;
class KeyboardFocus;
class MatchReplay;
class Services;
class TextDisplay;

// Builds the replay screen under a parent: a hidden section with the MatchReplay controller, the
// match's title, the two boards side by side (own fleet left, the opponent's right) with a marker
// on each cell, the shot text, and the Back, Play, Forward and speed buttons.
class MatchReplayScreenBuilder {
public:
    static constexpr const char* Title = N_("Replay");

    struct Objects {
        GameObject& Section;
        MatchReplay& Controller;
        GameObject& Stage;
        TextDisplay& Status;
        GenericButton& StepBackButton;
        GenericButton& PlayButton;
        GenericButton& StepForwardButton;
        GenericButton& SpeedButton;
    };

    static Objects Build(GameObject& parent, Services* services, KeyboardFocus* focus);
};

} // namespace bf
