/*
 * Lays out the friends screen with a fixed set of rows: the search results and one page of friends
 * are built once, hidden, and their parts are handed to the controller's row records to be filled.
 * All buttons send their messages to the section, because the controller sits there and not on the
 * rows. Buttons that repeat per row share one message and carry the row's index as its parameter.
 * Two modal boxes, for confirming a removal and for messages, lie above the rest.
 */
#include "app/FriendsScreenBuilder.h"

#include "app/SceneKit.h"
#include "platform/Displays.h"
#include "platform/Translation.h"
#include "screens/FriendsScreen.h"
#include "ui/BasicAvatar.h"
#include "ui/BasicRankIcon.h"
#include "ui/GenericButton.h"
#include "ui/ShrinkToFit.h"
#include "ui/TextInputBehaviour.h"
#include "ui/TypeScale.h"

#include <string>

namespace bf {

namespace {

constexpr int Order = 20;
// Far above Order, so the boxes cover the rows, whose highest parts are drawn at Order + 1.
constexpr int ModalOrder = 200;
constexpr float SearchY = 9.6f;
constexpr float FirstResultY = 7.7f;
// Result rows are 1.6 high, so this leaves a gap of 0.2 between them; their centres are at 7.7,
// 5.9 and 4.1.
constexpr float ResultSpacing = 1.8f;
constexpr float FirstFriendY = 1.9f;
// With rows 2.2 high the gap is 0.3. Four rows have centres from 1.9 down to -5.6, so the last
// ends at -6.7, above the page buttons, whose top is at -7.4.
constexpr float FriendSpacing = 2.5f;
constexpr Vector2 FriendRowSize{14.4f, 2.2f};
constexpr Vector2 SmallButton{3.2f, 1.4f};
constexpr float PageButtonsY = -8.2f;

// Here at.x is the label's left edge, not its centre: with x = -5.0 and width 6.4 the label is
// centred at -1.8 and ends at 1.4. The z of the position is not used.
TextDisplay& LeftLabel(GameObject& parent, const char* name, Vector3 at, float size, float width) {
    auto& label = SceneKit::Label(parent, name, {at.x + width / 2, at.y, 0}, "", size, Order + 1, width);
    label.align = TextDisplay::Align::Left;
    // Names vary in length, so the text is fitted to the same width it would wrap at, with the
    // given size as its full size.
    auto& fit = label.Object().AddComponent<ShrinkToFit>();
    fit.text = &label;
    fit.fullSize = size;
    fit.width = width;
    return label;
}

} // namespace

FriendsScreenBuilder::Objects FriendsScreenBuilder::Build(GameObject& parent, Services* services) {
    auto& section = SceneKit::Screen(parent, "FriendsSection", false);
    auto& controller = section.AddComponent<FriendsScreen>();
    controller.services = services;

    auto& field = SceneKit::TextField(section, "SearchField", {-1.9f, SearchY, 0}, {10.6f, 1.4f},
                                      Tr("Name or email address"), false, Order, 64);
    controller.searchField = &field;
    auto& search = SceneKit::Button(section, "SearchButton", {5.6f, SearchY, 0}, SmallButton, Tr("Search"),
                                    section, "onSearchClicked", Order);
    // The size is written out here and in Objects, so it must change together with
    // FriendsScreen::ResultRows, which bounds the loop that fills it. The same holds for the four
    // remove buttons and RowsPerPage.
    std::array<GenericButton*, 3> adds{};
    for (int k = 0; k < FriendsScreen::ResultRows; ++k) {
        const float y = FirstResultY - ResultSpacing * static_cast<float>(k);
        auto& row = SceneKit::Panel(section, "Result" + std::to_string(k), {0, y, 0}, {14.4f, 1.6f},
                                    SceneKit::Deck, Order - 1);
        // A reference into the controller's own array, so the assignments below fill the
        // controller's record directly.
        auto& result = controller.results[static_cast<std::size_t>(k)];
        result.object = &row;
        result.name = &LeftLabel(row, "Name", {-6.9f, 0, 0}, TypeScale::Small, 9.5f);
        auto& add = SceneKit::Button(row, "AddButton", {5.6f, 0, 0}, SmallButton, Tr("Add"), section,
                                     "onAddClicked", Order);
        // Tells the controller which row was pressed, as "0", "1" or "2", since all the rows send
        // the same message.
        add.broadcastParams = std::to_string(k);
        adds[static_cast<std::size_t>(k)] = &add;
        row.SetActive(false);
    }

    SceneKit::Label(section, "FriendsTitle", {0, FirstFriendY + 1.8f, 0}, Tr("Your crew"), TypeScale::Body,
                    Order);
    std::array<GenericButton*, 4> removes{};
    for (int k = 0; k < FriendsScreen::RowsPerPage; ++k) {
        const float y = FirstFriendY - FriendSpacing * static_cast<float>(k);
        auto& row = SceneKit::Panel(section, "Friend" + std::to_string(k), {0, y, 0}, FriendRowSize,
                                    SceneKit::Deck, Order - 1);
        auto& friendRow = controller.rows[static_cast<std::size_t>(k)];
        friendRow.object = &row;
        auto& portrait = row.CreateChild("Avatar");
        portrait.SetLocalPosition({-6.2f, 0, 0});
        friendRow.avatar = &BasicAvatar::AddTo(portrait, {1.8f, 1.8f}, Order);
        // The parts of a row share its 14.4 units without overlapping: the portrait ends at -5.3,
        // the texts run from -5.0 to 1.4, the rank icon from 1.6 to 3.0, and the button starts at
        // 3.7.
        friendRow.name = &LeftLabel(row, "Name", {-5.0f, 0.45f, 0}, TypeScale::Body, 6.4f);
        friendRow.details = &LeftLabel(row, "Details", {-5.0f, -0.5f, 0}, TypeScale::Small, 6.4f);
        auto& rank = row.CreateChild("Rank");
        rank.SetLocalPosition({2.3f, 0, 0});
        friendRow.rank = &BasicRankIcon::AddTo(rank, {1.4f, 1.4f}, Order);
        auto& remove = SceneKit::Button(row, "RemoveButton", {5.3f, 0, 0}, SmallButton, Tr("Remove"), section,
                                        "onRemoveClicked", Order);
        remove.broadcastParams = std::to_string(k);
        removes[static_cast<std::size_t>(k)] = &remove;
        row.SetActive(false);
    }
    auto& newer = SceneKit::Button(section, "NewerButton", {-3.2f, PageButtonsY, 0}, {5.5f, 1.6f},
                                   Tr("Newer"), section, "onNewerClicked");
    auto& older = SceneKit::Button(section, "OlderButton", {3.2f, PageButtonsY, 0}, {5.5f, 1.6f}, Tr("Older"),
                                   section, "onOlderClicked");
    // Both start hidden, like the rows, since no page has been loaded yet.
    newer.Object().SetActive(false);
    older.Object().SetActive(false);
    controller.newerButton = &newer.Object();
    controller.olderButton = &older.Object();
    auto& status = SceneKit::Label(section, "Status", {0, -10.2f, 0}, "", TypeScale::Small, Order, 14);
    controller.status = &status;

    auto& confirm = SceneKit::Modal(section, "RemoveConfirm", "", ModalOrder);
    auto& strike = SceneKit::ModalButton(confirm, "ConfirmRemoveButton", -3, Tr("Remove"), section,
                                         "onConfirmRemoveClicked", ModalOrder);
    auto& keep =
        SceneKit::ModalButton(confirm, "KeepButton", 3, Tr("Keep"), section, "onKeepClicked", ModalOrder);
    controller.confirmBox = &confirm;
    controller.confirmText = confirm.Find("Text")->GetComponent<TextDisplay>();
    // Drawn 20 above the confirmation, so a message shows on top even if that box is still open.
    auto [message, ok] =
        SceneKit::OkBox(section, "FriendsMessage", "", section, "onMessageOkClicked", ModalOrder + 20);
    controller.messageBox = &message;
    controller.messageText = message.Find("Text")->GetComponent<TextDisplay>();
    // Filled by position: several neighbours have the same type, such as newer and older or strike
    // and keep, so swapping them would still compile.
    return {section, controller, field,   search, adds, removes, newer,
            older,   status,     confirm, strike, keep, message, ok};
}

} // namespace bf
