#pragma once

#include "platform/Component.h"

#include <string_view>

namespace bf {

// Behind the match screen's sound button: switches all sound off or on and remembers the choice.
class MusicButton : public Component {
public:
    // The remembered key of the sound switch, holding "on" or "off".
    static constexpr std::string_view SoundSetting = "Sound";

    // Registers onToggleSound, which the button invokes by name.
    MusicButton();

    // Inverts the sound manager's switch, silences or revives its players, and saves "Sound" at once.
    void onToggleSound();
};

} // namespace bf
