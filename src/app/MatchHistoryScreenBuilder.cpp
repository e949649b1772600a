/*
 * Builds the match history section, with its rows, status line and paging buttons, and the lobby
 * buttons that open a section. Rows and paging buttons send messages to the section, where the
 * MatchHistory component sits, and that component receives pointers to the objects it has to
 * update. A lobby button works through a small link component on an object of its own, which
 * navigates when the press arrives.
 */
#include "app/MatchHistoryScreenBuilder.h"

#include "app/SceneKit.h"
#include "platform/Displays.h"
#include "platform/Translation.h"
#include "screens/MatchHistory.h"
#include "ui/GenericButton.h"
#include "ui/NavigationMain.h"
#include "ui/ShrinkToFit.h"
#include "ui/TypeScale.h"

#include <string>

namespace bf {

namespace {

constexpr float TopRow = 8.6f;
// Measured between row centres: rows 2.3 high leave a gap of 0.3.
constexpr float RowSpacing = 2.6f;
constexpr Vector2 RowSize{14.4f, 2.3f};
constexpr Vector2 PageButton{5.5f, 1.6f};
constexpr float PageButtonsY = -10.4f;
constexpr int RowOrder = 20;
// The lobby's buttons: as wide and high as the ones the lobby builds.
constexpr Vector2 LobbyButtonSize{8, 1.6f};

// The label and its ShrinkToFit must agree on size and width, so both are set from the same
// values. The width leaves a margin of 0.3 at each side of the row.
TextDisplay& RowLine(GameObject& row, const char* name, float y, float size) {
    constexpr float width = RowSize.x - 0.6f;
    auto& line = SceneKit::Label(row, name, {0, y, 0}, "", size, RowOrder + 1, width);
    line.colour = Palette::TextOnAccent;
    auto& fit = line.Object().AddComponent<ShrinkToFit>();
    fit.text = &line;
    fit.fullSize = size;
    fit.width = width;
    return line;
}

// Goes from the lobby to a section when pressed: the button's own message handler.
class LobbyLink : public Component {
public:
    // Both pointers must be set before the first press, which dereferences them.
    GameObject* lobby = nullptr;
    GameObject* section = nullptr;
    std::string title;

protected:
    // Only registers the handler. The members are read when the message arrives, which is why
    // LobbyButton can fill them in after adding the component.
    void OnCreated() override {
        OnMessage("onOpenClicked", [this] { NavigationMain::NavigateTo(*section, *lobby, true, title); });
    }
};

} // namespace

MatchHistoryScreenBuilder::Objects MatchHistoryScreenBuilder::Build(GameObject& parent, Services* services) {
    auto& section = SceneKit::Screen(parent, "HistorySection", false);
    auto& controller = section.AddComponent<MatchHistory>();
    controller.services = services;
    for (int k = 0; k < MatchHistory::RowsPerPage; ++k) {
        auto& button = SceneKit::Button(section, "Row" + std::to_string(k),
                                        {0, TopRow - RowSpacing * static_cast<float>(k), 0}, RowSize, "",
                                        section, "onRowClicked", RowOrder);
        // Every row sends the same message, so the row's index on the page, counted from 0, goes
        // along as text.
        button.broadcastParams = std::to_string(k);
        auto& row = controller.rows[static_cast<std::size_t>(k)];
        row.object = &button.Object();
        row.title = &RowLine(button.Object(), "Title", 0.45f, TypeScale::Body);
        row.details = &RowLine(button.Object(), "Details", -0.5f, TypeScale::Small);
        // Rows start hidden and their lines empty, so a page with fewer matches than rows need not
        // show blank ones.
        row.object->SetActive(false);
    }
    auto& status = SceneKit::Label(section, "Status", {0, 3, 0}, "", TypeScale::Body, RowOrder, RowSize.x);
    controller.status = &status;
    // Centres at -3.2 and 3.2 with a width of 5.5 leave 0.9 between the two paging buttons.
    auto& newer = SceneKit::Button(section, "NewerButton", {-3.2f, PageButtonsY, 0}, PageButton, Tr("Newer"),
                                   section, "onNewerClicked");
    auto& older = SceneKit::Button(section, "OlderButton", {3.2f, PageButtonsY, 0}, PageButton, Tr("Older"),
                                   section, "onOlderClicked");
    controller.newerButton = &newer.Object();
    controller.olderButton = &older.Object();
    return {section, controller, status, newer, older};
}

GenericButton& MatchHistoryScreenBuilder::LobbyButton(GameObject& lobbySection, const char* name, float y,
                                                      const char* caption, const char* icon,
                                                      GameObject& section, const char* title) {
    // Each button gets its own holder, so several links in one lobby can all use onOpenClicked
    // without answering each other's presses.
    auto& holder = lobbySection.CreateChild(std::string(name) + "Link");
    auto& link = holder.AddComponent<LobbyLink>();
    link.lobby = &lobbySection;
    link.section = &section;
    link.title = title;
    constexpr int order = 20;
    auto& button = SceneKit::Button(lobbySection, name, {0, y, 0}, LobbyButtonSize, caption, holder,
                                    "onOpenClicked", order);
    // The icon is 1.12 square and centred at x = -2.88, which leaves 0.56 between it and the
    // button's left edge.
    const float side = LobbyButtonSize.y * 0.7f;
    SceneKit::Icon(button.Object(), "Icon", {-LobbyButtonSize.x / 2 + side, 0, 0}, {side, side}, icon,
                   order + 1);
    return button;
}

} // namespace bf
