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
    const std::vector<Services::UserItem> entries(sender.leaderBoardItemsList.rbegin(),
                                                  sender.leaderBoardItemsList.rend());
    for (const auto& entry : entries) {
        AddRow(entry);
    }
    setContentHeight(totalContentHeight - RowSpacing / 2);
    SetShown(LoadingPopup, false);
}

void Leaderboard::AddRow(const Services::UserItem& entry) {
    if (ContentHolder == nullptr || !LeaderboardItemTemplate) {
        throw std::logic_error("Leaderboard without a content holder or a row template");
    }
    auto& row = GetScene().Instantiate(LeaderboardItemTemplate, *ContentHolder);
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
    if (layout == nullptr) {
        layout = &ContentHolder->AddComponent<LayoutElement>();
    }
    layout->SetHeight(std::max(totalHeight, MinContentHeight));
}

} // namespace bf
