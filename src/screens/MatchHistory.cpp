/*
 * Shows the player's past matches in pages of fixed rows. OnShown blanks the screen, sets waiting_
 * and sends the request; Completed accepts one reply for it and shows either the failure text or
 * page 0. ShowPage does all the drawing, reading straight from the list held by Services, and
 * keeps page_ in range, so the page buttons can simply ask for the next or previous number.
 * RowPressed turns a row on the page back into an entry of that list.
 */
#include "screens/MatchHistory.h"

#include "account/ServiceTexts.h"
#include "platform/Displays.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Translation.h"

#include <algorithm>
#include <charconv>

namespace bf {

namespace {

const char* const Months[] = {N_("Jan"), N_("Feb"), N_("Mar"), N_("Apr"), N_("May"), N_("Jun"),
                              N_("Jul"), N_("Aug"), N_("Sep"), N_("Oct"), N_("Nov"), N_("Dec")};

// "2027-01-02T07:12:05Z" as "2 Jan 2027 07:12"; any other text as it stands.
std::string DateText(const std::string& date) {
    int year = 0;
    int month = 0;
    int day = 0;
    // Reads a fixed-width number and succeeds only if every character of the field was used, so
    // "1-" is refused as a month.
    const auto number = [&date](std::size_t at, std::size_t length, int& value) {
        const char* first = date.data() + at;
        const auto [end, error] = std::from_chars(first, first + length, value);
        return error == std::errc() && end == first + length;
    };
    // The length is tested first, because the reads below and the substr reach up to character 16.
    // The month has to be 1 to 12 before it can index Months.
    if (date.size() < 16 || !number(0, 4, year) || !number(5, 2, month) || !number(8, 2, day) || month < 1 ||
        month > 12) {
        return date;
    }
    // The day loses its leading zero by passing through an int. The time is copied as it stands,
    // with no change of time zone.
    return std::to_string(day) + " " + Tr(Months[month - 1]) + " " + std::to_string(year) + " " +
           date.substr(11, 5);
}

// How the match ended, told from the player's side.
std::string EndingText(const MatchHistoryItem& item) {
    const bool won = item.outcome == "won";
    if (item.ending == "sunk") {
        return won ? Tr("their fleet sunk") : Tr("your fleet sunk");
    }
    if (item.ending == "give_up") {
        return won ? Tr("they struck their colours") : Tr("you struck your colours");
    }
    if (item.ending == "disconnect") {
        return won ? Tr("they left the battle") : Tr("you left the battle");
    }
    if (item.ending == "timeouts") {
        return won ? Tr("their time ran out") : Tr("your time ran out");
    }
    // An ending not known here is shown as received; an empty one makes TitleOf leave out the
    // colon and the ending.
    return item.ending;
}

} // namespace

std::string MatchHistory::TitleOf(const MatchHistoryItem& item) {
    const std::string opponent = item.opponent.empty() ? Tr("a sailor long gone") : item.opponent;
    std::string title;
    if (item.outcome == "won") {
        title = Fill(Tr("Victory over {name}"), {{"name", opponent}});
    } else if (item.outcome == "lost") {
        title = Fill(Tr("Defeat by {name}"), {{"name", opponent}});
    } else {
        title = Fill(Tr("No winner against {name}"), {{"name", opponent}});
    }
    const auto ending = EndingText(item);
    return ending.empty() ? title : Fill(Tr("{result}: {ending}"), {{"result", title}, {"ending", ending}});
}

std::string MatchHistory::DetailsOf(const MatchHistoryItem& item) {
    const int change = item.pointsAfter - item.pointsBefore;
    // A loss brings its own minus sign from to_string, so only a gain needs one added: 1000 to
    // 1016 gives "+16", 1016 to 1000 gives "-16", and no change gives "0".
    const std::string sign = change > 0 ? "+" : "";
    // Used only to choose the plural form. A negative count would turn into a huge unsigned
    // number, so it is raised to 0.
    const auto shots = static_cast<unsigned long>(std::max(item.shots, 0));
    return Fill(Tr("Points {before} to {after} ({change})"), {{"before", std::to_string(item.pointsBefore)},
                                                              {"after", std::to_string(item.pointsAfter)},
                                                              {"change", sign + std::to_string(change)}}) +
           " | " +
           Fill(TrN("{shots} shot", "{shots} shots", shots), {{"shots", std::to_string(item.shots)}}) +
           " | " + DateText(item.date);
}

int MatchHistory::PageCount() const {
    const int count = services ? static_cast<int>(services->matchHistory.size()) : 0;
    // Rounds up: 7 matches make 1 page and 8 make 2. An empty list still counts as 1 page, which
    // keeps the clamp in ShowPage valid.
    return std::max(1, (count + RowsPerPage - 1) / RowsPerPage);
}

void MatchHistory::OnCreated() {
    OnMessage("onOlderClicked", [this] { ShowPage(page_ + 1); });
    OnMessage("onNewerClicked", [this] { ShowPage(page_ - 1); });
    OnMessage<std::string>("onRowClicked", [this](const std::string& index) { RowPressed(index); });
}

void MatchHistory::OnFirstActivation() {
    if (services) {
        subscription_ = services->onGetMatchHistoryCompleted.Subscribe(
            [this](Services&, const ServicesEventArgs& e) { Completed(e); });
    }
}

void MatchHistory::OnDestroyed() {
    subscription_.Disconnect();
}

void MatchHistory::OnShown() {
    for (auto& row : rows) {
        SetShown(row.object, false);
    }
    SetShown(olderButton, false);
    SetShown(newerButton, false);
    if (status) {
        status->SetText(Tr(LoadingText));
    }
    SetShown(status ? &status->Object() : nullptr, true);
    if (!services) {
        GetLog().Write("MatchHistory: no account service to ask for the list");
        return;
    }
    // Set before the request, so that a reply delivered during the call would be accepted too.
    waiting_ = true;
    services->getMatchHistory();
}

void MatchHistory::Completed(const ServicesEventArgs& e) {
    // Drops replies that this screen is not waiting for, such as a second one for the same
    // showing.
    if (!waiting_) {
        return;
    }
    waiting_ = false;
    // The rows and page buttons stay hidden from OnShown, so only the status text has to change.
    if (!e.success) {
        if (status) {
            status->SetText(std::string(Tr("The logbook could not be fetched.")) + " " +
                            ServiceTexts::RefusalOr(e, "Please try again later."));
        }
        return;
    }
    ShowPage(0);
}

void MatchHistory::ShowPage(int page) {
    const auto& list = services->matchHistory;
    // A page past either end becomes the nearest real one. The list must be reachable through
    // services here.
    page_ = std::clamp(page, 0, PageCount() - 1);
    for (int k = 0; k < RowsPerPage; ++k) {
        // Row 3 of page 1 is entry 1 * 7 + 3 = 10. Rows past the end of the list are hidden.
        const auto index = static_cast<std::size_t>(page_ * RowsPerPage + k);
        auto& row = rows[static_cast<std::size_t>(k)];
        const bool used = index < list.size();
        SetShown(row.object, used);
        if (used) {
            row.title->SetText(TitleOf(list[index]));
            row.details->SetText(DetailsOf(list[index]));
        }
    }
    if (status) {
        status->SetText(list.empty() ? Tr(EmptyText) : "");
    }
    SetShown(status ? &status->Object() : nullptr, list.empty());
    SetShown(newerButton, page_ > 0);
    SetShown(olderButton, page_ + 1 < PageCount());
}

void MatchHistory::RowPressed(const std::string& text) {
    // Stays -1 when the text does not start with a number, which the range test below refuses.
    int k = -1;
    std::from_chars(text.data(), text.data() + text.size(), k);
    const auto index = static_cast<std::size_t>(page_ * RowsPerPage + k);
    // The row is checked as well as the index: on page 0, "9" would otherwise open a match from
    // the next page.
    if (k < 0 || k >= RowsPerPage || !services || index >= services->matchHistory.size()) {
        return;
    }
    if (openReplay) {
        openReplay(services->matchHistory[index]);
    }
}

} // namespace bf
