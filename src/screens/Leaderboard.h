#pragma once

#include "account/Services.h"
#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Scene.h"

#include <vector>

namespace bf {

class GameObject;

// The leaderboard screen, on its section: each time it is shown it asks the account service for the
// best players and, at each reply, adds one row per entry to the scrollable content, the first entry
// highest, numbered from 1, the signed-in player's own row marked. Rows are copies of a template,
// 90 units apart; the content's height follows them, and a list shorter than the view hangs from
// its top.
class Leaderboard : public Component {
public:
    // The distance between two rows, and the position of the lowest one.
    static constexpr float RowSpacing = 90;
    // The content is never lower than this, so a short list starts at the top of the view.
    static constexpr float MinContentHeight = 486.1f;

    // The account-service client, set by the scene.
    Services* services = nullptr;
    // The scrollable content that receives the rows and whose LayoutElement height this screen
    // sets; set up by the scene.
    GameObject* ContentHolder = nullptr;
    // The row template: builds one row carrying a LeaderboardItem; set up by the scene.
    Prefab LeaderboardItemTemplate;
    // Modal wait indicator; set up by the scene.
    GameObject* LoadingPopup = nullptr;
    // Running height of the content: where the next row goes.
    float totalContentHeight = RowSpacing;
    // The rows created since the screen was last shown.
    std::vector<GameObject*> addedItems;

    // The account-service client in use, or null when there is none.
    Services* AccountService() const;

    // A leaderboard request finished: adds a row per entry of the list Services holds, whatever the
    // request's outcome, then hides the wait indicator.
    void ServicesOnOnGetLeaderboardListCompleted(Services& sender, const ServicesEventArgs& e);
    // Sets the row's vertical position in the content, keeping its horizontal one.
    void setItemPosition(GameObject& item, float newYPosition);
    // Sets the content's height to totalHeight, but never below MinContentHeight.
    void setContentHeight(float totalHeight);

protected:
    // Discards the rows, starts the height again, asks for the list and shows the wait indicator.
    void OnShown() override;
    // Starts listening for leaderboard replies, and keeps listening while hidden.
    void OnFirstActivation() override;
    // Stops listening.
    void OnDestroyed() override;

private:
    // Adds the entry's row; place counts the entries from 1, best first.
    void AddRow(const Services::UserItem& entry, int place);
    void HangRowsFromTheTop();

    Event<Services&, const ServicesEventArgs&>::Subscription subscription_;
};

} // namespace bf
