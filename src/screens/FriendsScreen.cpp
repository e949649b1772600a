/*
 * Shows a friends list page by page and lets the player search, add and remove people. Button
 * messages lead to requests on the account service, and its completion events fill the rows, open
 * the message box or ask for the list again. The lists themselves stay in the service; the screen
 * holds the page number and the name awaiting removal. Buttons on a row send its index as text,
 * which is checked against the service's list as it stands at the click.
 */
#include "screens/FriendsScreen.h"

#include "account/ServiceTexts.h"
#include "platform/Displays.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Translation.h"
#include "ui/BasicAvatar.h"
#include "ui/BasicRankIcon.h"
#include "ui/TextInputBehaviour.h"

#include <algorithm>
#include <charconv>

namespace bf {

namespace {

int IndexOf(const std::string& text) {
    // from_chars leaves the index untouched when it finds no number or one too large, so such text
    // gives -1, which the callers' range checks reject; "3" gives 3.
    int index = -1;
    std::from_chars(text.data(), text.data() + text.size(), index);
    return index;
}

std::string NameOf(const Services::UserItem& item) {
    // The email stands in only when the username is missing, not when it is present but empty. The
    // result is shown in the rows and is also what the add and remove requests send.
    return item.username.value_or(item.email.value_or(""));
}

} // namespace

std::string FriendsScreen::DetailsOf(const Services::UserItem& item) {
    // Points are raised to 0 only for choosing the plural form, where a negative number cast to
    // unsigned would become huge. An online player with 1 point reads "1 point | online now".
    return Fill(
               TrN("{points} point", "{points} points", static_cast<unsigned long>(std::max(item.points, 0))),
               {{"points", std::to_string(item.points)}}) +
           " | " + (item.online ? Tr("online now") : Tr("ashore"));
}

void FriendsScreen::OnCreated() {
    // ShowPage clamps the page, so a click beyond either end stays where it is.
    OnMessage("onOlderClicked", [this] { ShowPage(page_ + 1); });
    OnMessage("onNewerClicked", [this] { ShowPage(page_ - 1); });
    OnMessage("onSearchClicked", [this] { Search(); });
    OnMessage<std::string>("onRemoveClicked", [this](const std::string& index) { AskToRemove(index); });
    OnMessage<std::string>("onAddClicked", [this](const std::string& index) { Add(index); });
    OnMessage("onConfirmRemoveClicked", [this] { ConfirmRemove(); });
    OnMessage("onKeepClicked", [this] {
        // Forgetting the name means that a later confirm message removes no one.
        removing_.clear();
        SetShown(confirmBox, false);
    });
    OnMessage("onMessageOkClicked", [this] { SetShown(messageBox, false); });
}

void FriendsScreen::Subscribe(Services::CompletionEvent& event,
                              std::function<void(const ServicesEventArgs&)> handler) {
    // The handler is captured by copy because the event calls it long after this function has
    // returned.
    subscriptions_.push_back(event.Subscribe([this, handler](Services&, const ServicesEventArgs& e) {
        // Only while the screen shows: the lobby and others ask for the same lists.
        if (Object().ActiveInHierarchy()) {
            handler(e);
        }
    }));
}

void FriendsScreen::OnFirstActivation() {
    if (!services) {
        return;
    }
    Subscribe(services->onGetFriendsListCompleted, [this](const ServicesEventArgs& e) {
        if (!e.success) {
            if (status) {
                status->SetText(std::string(Tr("Your crew could not be mustered.")) + " " +
                                ServiceTexts::RefusalOr(e, "Please try again later."));
            }
            return;
        }
        // Keeps the current page across a reload; if the last page lost its only friend, ShowPage
        // moves back to the page before it.
        ShowPage(page_);
    });
    Subscribe(services->onSearchCompleted, [this](const ServicesEventArgs& e) {
        if (!e.success) {
            Tell(std::string(Tr("The search found no one.")) + " " +
                 ServiceTexts::RefusalOr(e, "Please try again later."));
            return;
        }
        if (services->searchResults.empty()) {
            Tell(Tr("No player answers to that name."));
        }
        // Also runs for an empty result, which hides all the result rows.
        ShowResults();
    });
    Subscribe(services->onAddFriendCompleted, [this](const ServicesEventArgs& e) {
        if (!e.success) {
            Tell(ServiceTexts::RefusalOr(e, "That player could not be added."));
            return;
        }
        Tell(Fill(Tr("{name} joins your crew."),
                  {{"name", services->_addFriendEmailStr.value_or(Tr("They"))}}));
        Refresh();
    });
    Subscribe(services->onRemoveFriendCompleted, [this](const ServicesEventArgs& e) {
        if (!e.success) {
            Tell(ServiceTexts::RefusalOr(e, "That friend could not be removed."));
            return;
        }
        Refresh();
    });
}

void FriendsScreen::OnDestroyed() {
    for (auto& subscription : subscriptions_) {
        // The handlers capture this object, so they are disconnected before it goes.
        subscription.Disconnect();
    }
}

void FriendsScreen::OnShown() {
    page_ = 0;
    removing_.clear();
    SetShown(confirmBox, false);
    SetShown(messageBox, false);
    if (searchField) {
        searchField->Title.clear();
    }
    for (auto& result : results) {
        SetShown(result.object, false);
    }
    Refresh();
}

// Rows and page buttons stay hidden until the reply reaches ShowPage; if the request fails they
// remain so, and the status line gives the reason instead of the loading text.
void FriendsScreen::Refresh() {
    for (auto& row : rows) {
        SetShown(row.object, false);
    }
    SetShown(olderButton, false);
    SetShown(newerButton, false);
    if (status) {
        status->SetText(Tr(LoadingText));
    }
    if (!services) {
        GetLog().Write("FriendsScreen: no account service to ask for the list");
        return;
    }
    services->getFriendsList();
}

void FriendsScreen::ShowPage(int page) {
    const auto& list = services->resultFriendsList;
    // Rounds up: if a page held 5 rows, 11 friends would give (11 + 4) / 5 = 3 pages. An empty
    // list still counts as one page, which keeps the clamp's upper bound at 0 or more.
    const int pages = std::max(1, (static_cast<int>(list.size()) + RowsPerPage - 1) / RowsPerPage);
    page_ = std::clamp(page, 0, pages - 1);
    for (int k = 0; k < RowsPerPage; ++k) {
        const auto index = static_cast<std::size_t>(page_ * RowsPerPage + k);
        auto& row = rows[static_cast<std::size_t>(k)];
        const bool used = index < list.size();
        SetShown(row.object, used);
        if (used) {
            const auto& item = list[index];
            row.avatar->SetAvatar(item.avatar);
            row.rank->SetRank(item.points);
            row.name->SetText(NameOf(item));
            row.details->SetText(DetailsOf(item));
        }
    }
    // With friends to show, this also wipes the loading text.
    if (status) {
        status->SetText(list.empty() ? Tr(EmptyText) : "");
    }
    // The first page has no newer button and the last no older one, so a single page shows
    // neither.
    SetShown(newerButton, page_ > 0);
    SetShown(olderButton, page_ + 1 < pages);
}

void FriendsScreen::ShowResults() {
    const auto& found = services->searchResults;
    // Matches beyond ResultRows are not shown.
    for (int k = 0; k < ResultRows; ++k) {
        auto& row = results[static_cast<std::size_t>(k)];
        const bool used = static_cast<std::size_t>(k) < found.size();
        SetShown(row.object, used);
        if (used) {
            row.name->SetText(NameOf(found[static_cast<std::size_t>(k)]));
        }
    }
}

void FriendsScreen::Search() {
    const std::string text = searchField ? searchField->Title : "";
    if (text.empty()) {
        Tell(Tr("Type a name or an email address to search for."));
        return;
    }
    // The old rows go at once, so none of them can be clicked while the new search runs.
    for (auto& result : results) {
        SetShown(result.object, false);
    }
    services->searchFriend(text);
}

void FriendsScreen::Add(const std::string& text) {
    const int k = IndexOf(text);
    const auto& found = services->searchResults;
    // The negative test comes before the cast, which would turn -1 into a huge index.
    if (k < 0 || k >= ResultRows || static_cast<std::size_t>(k) >= found.size()) {
        return;
    }
    services->addFriend(NameOf(found[static_cast<std::size_t>(k)]));
}

void FriendsScreen::AskToRemove(const std::string& text) {
    const int k = IndexOf(text);
    // Turns a row on the page into a place in the whole list: with 5 rows a page, row 2 of page 1
    // is entry 7. A k of -1 may wrap here, but the test below rejects it before the index is used.
    const auto index = static_cast<std::size_t>(page_ * RowsPerPage + k);
    const auto& list = services->resultFriendsList;
    if (k < 0 || k >= RowsPerPage || index >= list.size()) {
        return;
    }
    // The name is kept rather than the index, because a reloaded list may put someone else at that
    // place while the box is open.
    removing_ = NameOf(list[index]);
    if (confirmText) {
        confirmText->SetText(Fill(Tr("Strike {name} from your crew?"), {{"name", removing_}}));
    }
    SetShown(confirmBox, true);
}

void FriendsScreen::ConfirmRemove() {
    SetShown(confirmBox, false);
    if (removing_.empty()) {
        return;
    }
    services->removeFriend(removing_);
    // A second confirm message then finds no name and sends nothing.
    removing_.clear();
}

void FriendsScreen::Tell(const std::string& text) {
    if (messageText) {
        messageText->SetText(text);
    }
    SetShown(messageBox, true);
}

} // namespace bf
