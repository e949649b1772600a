#include "match/GameFinish.h"

#include "account/Services.h"
#include "match/MatchEnding.h"
#include "platform/Displays.h"
#include "platform/GameObject.h"
#include "ui/BasicAvatar.h"
#include "ui/BasicProgressbar.h"
#include "ui/BasicRankIcon.h"

#include <string>

namespace bf {

GameFinish::GameFinish() {
    OnMessage("onSeeBoards", [this] { onSeeBoards(); });
    OnMessage("onBackToResult", [this] { onBackToResult(); });
}

void GameFinish::ShowEnding(const std::string& text) {
    if (Ending != nullptr) {
        Ending->SetText(text);
        Ending->Object().SetActive(!text.empty());
    }
}

void GameFinish::onSeeBoards() {
    SetShown(Card, false);
    SetShown(BoardsView, true);
}

void GameFinish::onBackToResult() {
    SetShown(BoardsView, false);
    SetShown(Card, true);
}

void GameFinish::Show(bool youWin, int oldPoints, int newPoints, int avatar) {
    Services* user = services;
    if (user != nullptr) {
        user->myPoints = newPoints;
    }
    _oldPoints = oldPoints;
    _newPoints = newPoints;
    _currentPoints = oldPoints;
    if (RankIcon != nullptr) {
        RankIcon->SetRank(oldPoints);
    }
    if (AvatarIcon != nullptr) {
        AvatarIcon->SetAvatar(avatar);
    }
    if (PointsChange != nullptr) {
        PointsChange->SetText(PointsChangeText(oldPoints, newPoints));
    }
    // Every result opens on its card.
    onBackToResult();
    for (auto* element : VictoryElements) {
        element->SetActive(youWin);
    }
    for (auto* element : DefeatElements) {
        element->SetActive(!youWin);
    }
    // A second result without the screen being hidden in between must not leave two counts racing.
    StopAllRoutines();
    StartRoutine(animatePoints());
}

void GameFinish::setProgress(int points, RankPointsRange range) {
    if (Progress != nullptr) {
        Progress->SetProgress(range.ProgressPercent(points));
    }
}

Routine<> GameFinish::animatePoints() {
    while (true) {
        DisplayCurrent();
        // The count lies between the old and the new value, so one step towards the new one is
        // the same as counting down or up without passing it.
        if (_currentPoints > _newPoints) {
            --_currentPoints;
        } else if (_currentPoints < _newPoints) {
            ++_currentPoints;
        }
        if (_currentPoints == _newPoints) {
            DisplayCurrent();
            co_return;
        }
        co_await WaitSeconds{PointStepSeconds};
    }
}

void GameFinish::DisplayCurrent() {
    if (Points != nullptr) {
        Points->SetText(std::to_string(_currentPoints));
    }
    if (RankIcon != nullptr) {
        RankIcon->SetRank(_currentPoints);
        setProgress(_currentPoints, RankIcon->GetCurrentRange(_currentPoints));
    }
}

} // namespace bf
