#pragma once

#include "platform/Component.h"
#include "ui/RankPointsRange.h"

#include <string>
#include <vector>

namespace bf {

class BasicAvatar;
class BasicProgressbar;
class BasicRankIcon;
class GameObject;
class Services;
class TextDisplay;

// The result screen shown over the match: victory or defeat, the user's avatar, and the user's
// points counted one at a time from the old value to the new one, with the rank icon and the
// progress within the rank following the count.
class GameFinish : public Component {
public:
    // Seconds between two counted points.
    static constexpr double PointStepSeconds = 0.09;

    // The rank icon, following the counted points; set up by the scene.
    BasicRankIcon* RankIcon = nullptr;
    // The user's avatar; set up by the scene.
    BasicAvatar* AvatarIcon = nullptr;
    // Shown only after a victory; set up by the scene.
    std::vector<GameObject*> VictoryElements;
    // Shown only after a defeat; set up by the scene.
    std::vector<GameObject*> DefeatElements;
    // Progress of the counted points within their rank; set up by the scene.
    BasicProgressbar* Progress = nullptr;
    // The counted points; set up by the scene.
    TextDisplay* Points = nullptr;
    // The user's points before the match.
    int _oldPoints = 0;
    // The user's points after the match.
    int _newPoints = 0;
    // The value the count has reached.
    int _currentPoints = 0;
    // The signed-in user's values; set up by the scene.
    Services* services = nullptr;

    // The sentence that says how the match ended; set up by the scene.
    TextDisplay* Ending = nullptr;
    // The change of points, "+17" or "-16"; set up by the scene.
    TextDisplay* PointsChange = nullptr;
    // The card over the match that holds the result; set up by the scene.
    GameObject* Card = nullptr;
    // What stands over the match while the player looks at the final boards instead of the card:
    // a cover that keeps the grid from being shot and a way back to the card; set up by the scene.
    GameObject* BoardsView = nullptr;

    // Registers onSeeBoards and onBackToResult, which the result's buttons invoke by name.
    GameFinish();

    // Fills the screen and starts the count; the screen must be shown already.
    void Show(bool youWin, int oldPoints, int newPoints, int avatar);
    // Says how the match ended (nothing for an empty text).
    void ShowEnding(const std::string& text);

    // Puts the card aside to show the final boards, and back.
    void onSeeBoards();
    void onBackToResult();

    // Sets Progress to how far the points have come within the range, in whole percent.
    void setProgress(int points, RankPointsRange range);

    // Counts from _oldPoints to _newPoints, one point every 0.09 seconds.
    Routine<> animatePoints();

private:
    void DisplayCurrent();
};

} // namespace bf
