/*
 * Maps points to a rank through the table and shows the icon at that rank's position in the list.
 * SetRank hides every icon first, so a rank without an icon leaves none visible and is logged.
 * AddTo appends icons in table order, so the table must list ranks from 0 upward without gaps for
 * position and rank to agree.
 */
#include "ui/BasicRankIcon.h"

#include "platform/Displays.h"
#include "platform/GameObject.h"
#include "platform/Log.h"

namespace bf {

BasicRankIcon::BasicRankIcon() : rankRanges(RankPointsRange::Table()) {}

RankPointsRange BasicRankIcon::GetCurrentRange(int points) const {
    return RankPointsRange::Find(rankRanges, points);
}

void BasicRankIcon::SetRank(int points) {
    const int shown = GetCurrentRange(points).RankIndex;
    for (auto* icon : RankstList) {
        SetShown(icon, false);
    }
    if (shown < 0 || shown >= static_cast<int>(RankstList.size()) || RankstList[shown] == nullptr) {
        GetLog().Write("BasicRankIcon: no icon for rank " + std::to_string(shown));
        return;
    }
    RankstList[shown]->SetActive(true);
}

std::string BasicRankIcon::IconImageName(int rankIndex) {
    return "rank_" + std::to_string(rankIndex);
}

BasicRankIcon& BasicRankIcon::AddTo(GameObject& object, Vector2 iconSize, int drawOrder) {
    auto& icon = object.AddComponent<BasicRankIcon>();
    // The constructor has already filled rankRanges, so the new component can supply the ranks to
    // build.
    for (const auto& range : icon.rankRanges) {
        auto& child = object.CreateChild("Rank" + std::to_string(range.RankIndex));
        child.SetDrawOrder(drawOrder);
        child.AddComponent<ImageDisplay>(iconSize, Colour{}, IconImageName(range.RankIndex));
        child.SetActive(range.RankIndex == 0);
        icon.RankstList.push_back(&child);
    }
    return icon;
}

} // namespace bf
