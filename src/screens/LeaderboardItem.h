#pragma once

#include "platform/Component.h"

namespace bf {

class BasicAvatar;
class BasicRankIcon;
class TextDisplay;

// One row of the leaderboard: the player's portrait, name, points and rank icon. The row template
// sets up every field; the leaderboard fills them from one entry.
class LeaderboardItem : public Component {
public:
    BasicAvatar* Avatar = nullptr;
    BasicRankIcon* RankIcon = nullptr;
    TextDisplay* UsernameTitle = nullptr;
    TextDisplay* Points = nullptr;
};

} // namespace bf
