#pragma once

#include "account/Services.h"
#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Translation.h"

#include <array>
#include <string>
#include <vector>

namespace bf {

class BasicAvatar;
class BasicRankIcon;
class GameObject;
class TextDisplay;
class TextInputBehaviour;

// The friends screen, on its section: each time it is shown it fetches the friends list and shows
// it a page at a time (portrait, name, points, rank and whether the friend is online now), with
// "Remove" on each friend behind a confirmation. A search box finds players by name or address and
// offers "Add" on each result. Every refusal of the service is shown in a message box.
class FriendsScreen : public Component {
public:
    static constexpr int RowsPerPage = 4;
    static constexpr int ResultRows = 3;

    struct FriendRow {
        GameObject* object = nullptr;
        BasicAvatar* avatar = nullptr;
        BasicRankIcon* rank = nullptr;
        TextDisplay* name = nullptr;
        TextDisplay* details = nullptr;
    };
    struct ResultRow {
        GameObject* object = nullptr;
        TextDisplay* name = nullptr;
    };

    // Set up by the scene.
    Services* services = nullptr;
    TextInputBehaviour* searchField = nullptr;
    std::array<FriendRow, RowsPerPage> rows{};
    std::array<ResultRow, ResultRows> results{};
    TextDisplay* status = nullptr;
    GameObject* olderButton = nullptr;
    GameObject* newerButton = nullptr;
    GameObject* confirmBox = nullptr;
    TextDisplay* confirmText = nullptr;
    GameObject* messageBox = nullptr;
    TextDisplay* messageText = nullptr;

    // "1016 points | online now" for a friend.
    static std::string DetailsOf(const Services::UserItem& item);

    int Page() const { return page_; }
    // The friend a confirmation is asked for, or empty.
    const std::string& Removing() const { return removing_; }

    static constexpr const char* LoadingText = N_("Mustering your crew...");
    static constexpr const char* EmptyText = N_("No friends aboard yet. Search for a player and add them.");

protected:
    void OnCreated() override;
    void OnFirstActivation() override;
    void OnShown() override;
    void OnDestroyed() override;

private:
    void Refresh();
    void ShowPage(int page);
    void ShowResults();
    void Search();
    void AskToRemove(const std::string& index);
    void ConfirmRemove();
    void Add(const std::string& index);
    void Tell(const std::string& text);
    void Subscribe(Services::CompletionEvent& event, std::function<void(const ServicesEventArgs&)> handler);

    int page_ = 0;
    std::string removing_;
    std::vector<Event<Services&, const ServicesEventArgs&>::Subscription> subscriptions_;
};

} // namespace bf
