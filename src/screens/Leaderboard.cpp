/*
 * Fills a scrollable list with player standings each time the screen is shown. OnShown removes the
 * old rows and sends the request; the reply handler, subscribed at first activation, reads the
 * list held by Services and builds the rows from it. AddRow takes totalContentHeight as the
 * position of the next row, so OnShown has to reset it together with addedItems. Once the rows are
 * in, the content height is set and a short list is lifted.
 */
#include "screens/Leaderboard.h"

#include "platform/Displays.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "screens/LeaderboardItem.h"
#include "ui/BasicAvatar.h"
#include "ui/BasicRankIcon.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace bf {

Services* Leaderboard::AccountService() const {
    return services;
}

void Leaderboard::OnShown() {
    for (auto* item : addedItems) {
        if (item != nullptr && !item->IsDestroyed()) {
            GetScene().Destroy(*item);
        }
    }
    addedItems.clear();
    totalContentHeight = RowSpacing;
    if (auto* account = AccountService()) {
        account->getLeaderboard();
    } else {
        GetLog().Write("Leaderboard: no account service to ask for the list");
    }
    SetShown(LoadingPopup, true);
}

void Leaderboard::OnFirstActivation() {
    if (auto* account = AccountService()) {
        subscription_ = account->onGetLeaderboardListCompleted.Subscribe(
            [this](Services& sender, const ServicesEventArgs& e) {
                ServicesOnOnGetLeaderboardListCompleted(sender, e);
            });
    }
}

void Leaderboard::OnDestroyed() {
    subscription_.Disconnect();
}

void Leaderboard::ServicesOnOnGetLeaderboardListCompleted(Services& sender, const ServicesEventArgs&) {
    // The rows are built from the held list even after a failed request: it is the last list that
    // was received, if any. An empty list still ends the wait, leaving the list without rows.
    const auto& list = sender.leaderBoardItemsList;
    // Positions grow upwards, so the last entry is added first and stands lowest. With 3 entries,
    // place 3 stands at 90, place 2 at 180 and place 1 at 270. Testing before the decrement keeps
    // the unsigned index from wrapping on an empty list.
    for (std::size_t i = list.size(); i-- > 0;) {
        AddRow(list[i], static_cast<int>(i) + 1);
    }
    setContentHeight(totalContentHeight - RowSpacing / 2);
    HangRowsFromTheTop();
    SetShown(LoadingPopup, false);
}

void Leaderboard::HangRowsFromTheTop() {
    // The rows stand 90 apart from the content's bottom, and a short list would sit at the bottom
    // of the view with empty space above it: its rows are lifted by that space instead.
    const float used = RowSpacing * static_cast<float>(addedItems.size()) + RowSpacing / 2;
    // With 3 rows, used is 315 and the lift 171.1, so the top row stands at 441.1, which is 45
    // below the content's top. From 5 rows on (used is 495) there is no lift.
    const float lift = std::max(0.0f, MinContentHeight - used);
    float y = RowSpacing + lift;
    for (auto* row : addedItems) {
        setItemPosition(*row, y);
        y += RowSpacing;
    }
}

void Leaderboard::AddRow(const Services::UserItem& entry, int place) {
    if (ContentHolder == nullptr || !LeaderboardItemTemplate) {
        throw std::logic_error("Leaderboard without a content holder or a row template");
    }
    auto& row = GetScene().Instantiate(LeaderboardItemTemplate, *ContentHolder);
    // Recorded before it is filled, so a row without a LeaderboardItem is still placed and is
    // removed at the next showing.
    addedItems.push_back(&row);
    if (auto* item = row.GetComponent<LeaderboardItem>()) {
        if (item->Avatar != nullptr) {
            item->Avatar->SetAvatar(entry.avatar);
        }
        if (item->UsernameTitle != nullptr) {
            item->UsernameTitle->SetText(entry.username.value_or(std::string()));
        }
        if (item->Points != nullptr) {
            item->Points->SetText(std::to_string(entry.points));
        }
        if (item->RankIcon != nullptr) {
            item->RankIcon->SetRank(entry.points);
        }
        if (item->Place != nullptr) {
            item->Place->SetText(std::to_string(place));
        }
        const auto* account = AccountService();
        // Testing myUsername first matters: two missing names would compare equal and mark a
        // nameless entry as the player's own.
        const bool own = account != nullptr && account->myUsername && entry.username == account->myUsername;
        SetShown(item->OwnRowMark, own);
    } else {
        GetLog().Write("Leaderboard: the row template has no LeaderboardItem");
    }
    setItemPosition(row, totalContentHeight);
    totalContentHeight += RowSpacing;
    setContentHeight(totalContentHeight);
}

void Leaderboard::setItemPosition(GameObject& item, float newYPosition) {
    if (auto* layout = item.GetComponent<LayoutElement>()) {
        layout->SetPosition({layout->Position().x, newYPosition});
        return;
    }
    auto position = item.LocalPosition();
    position.y = newYPosition;
    item.SetLocalPosition(position);
}

void Leaderboard::setContentHeight(float totalHeight) {
    if (ContentHolder == nullptr) {
        return;
    }
    auto* layout = ContentHolder->GetComponent<LayoutElement>();
    // The height is carried by a LayoutElement, which is added here if the content has none yet.
    if (layout == nullptr) {
        layout = &ContentHolder->AddComponent<LayoutElement>();
    }
    layout->SetHeight(std::max(totalHeight, MinContentHeight));
}

} // namespace bf
