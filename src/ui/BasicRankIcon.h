#pragma once

#include "platform/Component.h"
#include "platform/Math.h"
#include "ui/RankPointsRange.h"

#include <string>
#include <vector>

namespace bf {

class GameObject;

// Shows a player's rank as one of ten icons, chosen from the points.
class BasicRankIcon : public Component {
public:
    // Takes its own copy of the rank table.
    BasicRankIcon();

    // The ten rank icons, set up by the scene; the icon at position i belongs to rank i.
    std::vector<GameObject*> RankstList;
    // The rank table.
    std::vector<RankPointsRange> rankRanges;

    // The rank for the points; below 500 (no rank of the table) it is rank 0.
    RankPointsRange GetCurrentRange(int points) const;

    // Shows the icon of the rank for the points and hides the others.
    void SetRank(int points);

    // The image name of a rank's icon: "rank_" and the rank's number, "rank_0" to "rank_9".
    static std::string IconImageName(int rankIndex);

    // Adds the ten placeholder icons (children "Rank0" to "Rank9", each an image named by
    // IconImageName, rank 0 shown) and the rank icon itself to an object.
    static BasicRankIcon& AddTo(GameObject& object, Vector2 iconSize, int drawOrder);
};

} // namespace bf
