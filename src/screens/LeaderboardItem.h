#pragma once

#include "platform/Component.h"

namespace bf {

class BasicAvatar;
class BasicRankIcon;
class GameObject;
class TextDisplay;

// One row of the leaderboard: the player's portrait, name, points and rank icon. The row template
// sets up every field; the leaderboard fills them from one entry.
class LeaderboardItem : public Component {
public:
    // The player's portrait.
    BasicAvatar* Avatar = nullptr;
    // The icon of the player's rank.
    BasicRankIcon* RankIcon = nullptr;
    // The player's name.
    TextDisplay* UsernameTitle = nullptr;
    // The player's points, in decimal.
    TextDisplay* Points = nullptr;
    // The player's place on the list, from 1.
    TextDisplay* Place = nullptr;
    // Shown on the signed-in player's own row only.
    GameObject* OwnRowMark = nullptr;
};

} // namespace bf
