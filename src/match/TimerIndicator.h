#pragma once

#include "platform/Component.h"

namespace bf {

class BasicProgressbar;
class Services;
class TextDisplay;

// The turn timer of a match: a bar that stays hidden for the first part of the time the server
// allows for placing the fleet or for a shot, then shows full and empties until the time is up.
// It only informs; the server enforces the limits. The bar lives on another object than this
// component, so that hiding the bar does not end the countdown's routines.
class TimerIndicator : public Component {
public:
    // The visible placement countdown ends this many seconds before the server's limit.
    static constexpr int PlacementMarginSeconds = 3;

    // The bar; shown only while a countdown runs; set up by the scene.
    BasicProgressbar* progressbar = nullptr;
    // The seconds left beside the bar, "12 s left", shown with it; set up by the scene.
    TextDisplay* label = nullptr;
    // Source of the server's timer settings; set up by the scene.
    Services* services = nullptr;
    // Length of the visible countdown in seconds, set just before it starts.
    float _countDownTimer = 0;

    // Starts the placement countdown routine.
    void StartPlacementCountDown();
    // Starts the shooting countdown routine.
    void StartShootingCountDown();

    // Starts the placement or the shooting countdown of a match taken back with `secondsLeft` of the
    // server's time: the bar appears and empties when it would have with the full time.
    void ResumeCountDown(double secondsLeft, bool placement);
    Routine<> ResumeCountDownImpl(double secondsLeft, bool placement);

    // Ends every routine of the indicator, waiting or running, and hides the bar.
    void StopCountdown();
    // The same as StopCountdown.
    void StopPlacementCountDown();
    // The same as StopCountdown.
    void StopShootingCountDown();

    // Shows the bar and starts the depleting routine after ending every other routine.
    void StartCountdown();

    // Waits until the placement bar is due, then counts down to 3 s before the placement limit.
    Routine<> StartPlacementCountDownImpl();
    // Waits until the shooting bar is due, then counts down to the shot's limit.
    Routine<> StartShootingCountDownImpl();
    // Empties the bar over _countDownTimer seconds, one frame at a time, and leaves it at 0.
    Routine<> DepleteProgressBar();

private:
    Services& Source() const;
    void SetBarShown(bool shown);
    void ShowSecondsLeft(float seconds);
};

} // namespace bf
