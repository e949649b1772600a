/*
 * Draws the search screen's sweep and clock from one start time, set in OnShown, so no error
 * builds up from frame to frame.
 */
#include "ui/SearchIndicator.h"

#include "platform/Displays.h"
#include "platform/GameObject.h"
#include "platform/Translation.h"

#include <cmath>

namespace bf {

std::string SearchIndicator::ElapsedText(double seconds) {
    // The small addition keeps a time a hair short of a second, such as 6.9999999, from showing as
    // 6; 67 seconds give 1:07.
    const long whole = seconds > 0 ? static_cast<long>(std::floor(seconds + 1e-6)) : 0;
    const long s = whole % 60;
    return Fill(Tr("Searching for {time}"),
                {{"time", std::to_string(whole / 60) + (s < 10 ? ":0" : ":") + std::to_string(s)}});
}

void SearchIndicator::OnShown() {
    start_ = Now();
    Show(0);
}

void SearchIndicator::Update() {
    Show(Now() - start_);
}

void SearchIndicator::Show(double seconds) {
    if (sweep != nullptr) {
        // Kept within one turn so the angle does not lose precision over a long search.
        const double turned = std::fmod(seconds * degreesPerSecond, 360.0);
        sweep->SetLocalRotation({0, 0, static_cast<float>(-turned)});
    }
    if (elapsedText != nullptr) {
        const std::string text = ElapsedText(seconds);
        // The text is set only when the displayed second changes.
        if (elapsedText->Text() != text) {
            elapsedText->SetText(text);
        }
    }
}

} // namespace bf
