#pragma once

#include "account/Services.h"
#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Translation.h"

#include <array>
#include <functional>
#include <string>

namespace bf {

class GameObject;
class TextDisplay;

// The history screen, on its section: each time it is shown it asks the account service for the
// player's latest matches and shows them a page at a time, the latest first, one row per match with
// how it went, the points before and after, the shots and the date. "Older" and "Newer" turn the
// pages; a row opens that match's replay. A refusal or a failure is shown in words instead of rows.
class MatchHistory : public Component {
public:
    static constexpr int RowsPerPage = 7;

    // One row as the builder made it: a pressable panel with two lines.
    struct Row {
        GameObject* object = nullptr;
        TextDisplay* title = nullptr;
        TextDisplay* details = nullptr;
    };

    // Set up by the scene.
    Services* services = nullptr;
    std::array<Row, RowsPerPage> rows{};
    // The text shown while waiting, for an empty history and for a failure.
    TextDisplay* status = nullptr;
    GameObject* olderButton = nullptr;
    GameObject* newerButton = nullptr;
    // Opens the replay of a match of the list; set by the scene.
    std::function<void(const MatchHistoryItem&)> openReplay;

    // The first line of a match's row: "Victory over Bob: their fleet sunk".
    static std::string TitleOf(const MatchHistoryItem& item);
    // The second line: "Points 1000 to 1016 (+16) | 37 shots | 2 Jan 2027 12:00".
    static std::string DetailsOf(const MatchHistoryItem& item);

    // The page shown, from 0 (the latest matches).
    int Page() const { return page_; }
    int PageCount() const;

    static constexpr const char* LoadingText = N_("Fetching your logbook...");
    static constexpr const char* EmptyText =
        N_("No battles logged yet. Play a match and it will be written here.");

protected:
    void OnCreated() override;
    // Asks for the list afresh and shows the wait text.
    void OnShown() override;
    void OnFirstActivation() override;
    void OnDestroyed() override;

private:
    void Completed(const ServicesEventArgs& e);
    void ShowPage(int page);
    void RowPressed(const std::string& index);

    int page_ = 0;
    bool waiting_ = false;
    Event<Services&, const ServicesEventArgs&>::Subscription subscription_;
};

} // namespace bf
