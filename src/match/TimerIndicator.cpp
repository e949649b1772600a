/*
 * Runs the bar and label of a turn's countdown as coroutines. A start method waits out the hidden
 * part of the turn, stores the visible length in _countDownTimer and hands over to StartCountdown,
 * which shows the bar and launches DepleteProgressBar to redraw it frame by frame. Stopping ends
 * waiting and running routines alike, so a stopped countdown cannot bring the bar back later. The
 * bar and label may be null, but the Services may not.
 */
#include "match/TimerIndicator.h"

#include "account/Services.h"
#include "platform/Displays.h"
#include "platform/GameObject.h"
#include "platform/Translation.h"
#include "ui/BasicProgressbar.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace bf {

void TimerIndicator::StartPlacementCountDown() {
    StartRoutine(StartPlacementCountDownImpl());
}

void TimerIndicator::StartShootingCountDown() {
    StartRoutine(StartShootingCountDownImpl());
}

void TimerIndicator::StopCountdown() {
    StopAllRoutines();
    SetBarShown(false);
}

void TimerIndicator::StopPlacementCountDown() {
    StopCountdown();
}

void TimerIndicator::StopShootingCountDown() {
    StopCountdown();
}

void TimerIndicator::StartCountdown() {
    SetBarShown(true);
    // A start routine still waiting would otherwise restart the bar when its own delay is over.
    StopAllRoutines();
    StartRoutine(DepleteProgressBar());
}

Routine<> TimerIndicator::StartPlacementCountDownImpl() {
    // A copy, so the wait and the length computed after it come from the same settings even if the
    // server's values change in between.
    const auto settings = Source().ServerSettings;
    co_await WaitSeconds{static_cast<double>(settings.SecondsBeforePlacementTimerAppears)};
    _countDownTimer =
        static_cast<float>(settings.MaxSecondsForPlacement - settings.SecondsBeforePlacementTimerAppears -
                           PlacementMarginSeconds);
    StartCountdown();
}

Routine<> TimerIndicator::StartShootingCountDownImpl() {
    const auto settings = Source().ServerSettings;
    co_await WaitSeconds{static_cast<double>(settings.SecondsBeforeShootingTimerAppears)};
    _countDownTimer =
        static_cast<float>(settings.MaxSecondsPerShoot - settings.SecondsBeforeShootingTimerAppears);
    StartCountdown();
}

void TimerIndicator::ResumeCountDown(double secondsLeft, bool placement) {
    StopCountdown();
    StartRoutine(ResumeCountDownImpl(secondsLeft, placement));
}

Routine<> TimerIndicator::ResumeCountDownImpl(double secondsLeft, bool placement) {
    const auto settings = Source().ServerSettings;
    // The bar's whole length, and the time until it is empty.
    const double visible = placement
                               ? settings.MaxSecondsForPlacement -
                                     settings.SecondsBeforePlacementTimerAppears - PlacementMarginSeconds
                               : settings.MaxSecondsPerShoot - settings.SecondsBeforeShootingTimerAppears;
    // With a limit of 60 s, a bar due after 30 s and the 3 s margin, visible is 27. At 40 s left,
    // untilEmpty is 37: wait 10 s, then run the full 27. At 20 s left it is 17: no wait, and a
    // full bar empties in 17 s.
    const double untilEmpty = placement ? secondsLeft - PlacementMarginSeconds : secondsLeft;
    // Within the placement margin, or with no time left, the bar stays hidden.
    if (untilEmpty <= 0) {
        co_return;
    }
    if (untilEmpty > visible) {
        co_await WaitSeconds{untilEmpty - visible};
    }
    _countDownTimer = static_cast<float>(std::min(visible, untilEmpty));
    StartCountdown();
}

Routine<> TimerIndicator::DepleteProgressBar() {
    const float duration = _countDownTimer;
    const double start = Now();
    if (progressbar != nullptr) {
        progressbar->SetProgress(100);
    }
    while (true) {
        const auto elapsed = static_cast<float>(Now() - start);
        // Comes before the end test so that the last pass still writes 0 to the label.
        ShowSecondsLeft(duration - elapsed);
        // A zero or negative duration also ends here, before it can become the divisor below.
        if (!(elapsed < duration)) {
            if (progressbar != nullptr) {
                progressbar->SetProgress(0);
            }
            co_return;
        }
        const float left = std::floor(100.0f - elapsed / duration * 100.0f);
        if (progressbar != nullptr) {
            progressbar->SetProgress(static_cast<int>(left));
        }
        co_await NextFrame{};
    }
}

// Throws instead of returning null, since no countdown can be computed without the settings.
Services& TimerIndicator::Source() const {
    if (services != nullptr) {
        return *services;
    }
    throw std::logic_error("TimerIndicator has no Services to read the timer settings from");
}

void TimerIndicator::SetBarShown(bool shown) {
    if (progressbar != nullptr) {
        progressbar->Object().SetActive(shown);
    }
    if (label != nullptr) {
        label->Object().SetActive(shown);
    }
}

void TimerIndicator::ShowSecondsLeft(float seconds) {
    if (label == nullptr) {
        return;
    }
    // Whole seconds rounded up: the label reads 0 only when the time is up.
    const int whole = seconds > 0 ? static_cast<int>(std::ceil(seconds - 1e-4f)) : 0;
    label->SetText(Fill(TrN("{seconds} s left", "{seconds} s left", static_cast<unsigned long>(whole)),
                        {{"seconds", std::to_string(whole)}}));
}

} // namespace bf
