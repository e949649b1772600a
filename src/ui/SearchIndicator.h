#pragma once

#include "platform/Component.h"

#include <string>

namespace bf {

class GameObject;
class TextDisplay;

// The moving part of the search screen: a sweep that turns round the sight while the search runs,
// and the time searched so far, "Searching for 0:07". Both start again each time the screen shows.
class SearchIndicator : public Component {
public:
    // Degrees the sweep turns in a second.
    float degreesPerSecond = 180;

    // The turning sweep; set up by the scene.
    GameObject* sweep = nullptr;
    // The time searched; set up by the scene.
    TextDisplay* elapsedText = nullptr;

    // The time searched as the screen writes it: minutes and two-digit seconds.
    static std::string ElapsedText(double seconds);

protected:
    void OnShown() override;
    void Update() override;

private:
    void Show(double seconds);

    double start_ = 0;
};

} // namespace bf
