#include "app/LeaderboardScreenBuilder.h"

#include "app/SceneKit.h"
#include "platform/Displays.h"
#include "screens/Leaderboard.h"
#include "screens/LeaderboardItem.h"
#include "ui/BasicAvatar.h"
#include "ui/BasicRankIcon.h"

namespace bf {

namespace {

// Row units: a row is 80 high and 370 wide, its parts laid out from the left.
constexpr float RowHeight = 80;
constexpr float RowWidth = 370;
constexpr float RowTextSize = 26;
constexpr int RowOrder = 10;
// Below the header (100), above the rows.
constexpr int LoadingOrder = 90;

Leaderboard& AddController(GameObject& section, Services* services) {
    auto& controller = section.AddComponent<Leaderboard>();
    controller.services = services;
    controller.LeaderboardItemTemplate = &LeaderboardScreenBuilder::BuildRow;
    return controller;
}

ScrollView& BuildView(GameObject& section) {
    auto& viewport = section.CreateChild("ScrollView");
    viewport.SetLocalPosition({0, LeaderboardScreenBuilder::ViewBottom, 0});
    const float scale = LeaderboardScreenBuilder::ContentScale;
    viewport.SetLocalScale({scale, scale, 1});
    auto& view = viewport.AddComponent<ScrollView>();
    view.viewportHeight = Leaderboard::MinContentHeight;
    view.viewportWidth = SceneKit::ScreenWidth / scale;
    auto& content = viewport.CreateChild("ContentHolder");
    content.AddComponent<LayoutElement>().SetHeight(Leaderboard::MinContentHeight);
    view.content = &content;
    return view;
}

GameObject& BuildLoadingPopup(GameObject& section) {
    const float height = Leaderboard::MinContentHeight * LeaderboardScreenBuilder::ContentScale;
    const Vector3 centre{0, LeaderboardScreenBuilder::ViewBottom + height / 2, 0};
    auto& popup = SceneKit::HitPanel(section, "LoadingPopup", centre, {SceneKit::ScreenWidth, height},
                                     SceneKit::Shade, LoadingOrder);
    SceneKit::Label(popup, "Text", {0, 0, 0}, "Loading...", 0.8f, LoadingOrder + 1);
    popup.SetActive(false);
    return popup;
}

} // namespace

LeaderboardScreenBuilder::LeaderboardScreenBuilder(GameObject& parent, Services* services)
    : Section(SceneKit::Screen(parent, "LeaderboardSection", false)),
      Controller(AddController(Section, services)), View(BuildView(Section)), ContentHolder(*View.content),
      LoadingPopup(BuildLoadingPopup(Section)) {
    Controller.ContentHolder = &ContentHolder;
    Controller.LoadingPopup = &LoadingPopup;
}

GameObject& LeaderboardScreenBuilder::BuildRow(GameObject& parent) {
    auto& row = SceneKit::Panel(parent, "LeaderboardItem", {0, 0, 0}, {RowWidth, RowHeight}, SceneKit::Deck,
                                RowOrder);
    row.AddComponent<LayoutElement>().SetHeight(RowHeight);
    auto& item = row.AddComponent<LeaderboardItem>();

    auto& avatar = row.CreateChild("Avatar");
    avatar.SetLocalPosition({-RowWidth / 2 + 40, 0, 0});
    item.Avatar = &BasicAvatar::AddTo(avatar, {70, 70}, RowOrder + 1);

    auto& name =
        SceneKit::Label(row, "UsernameTitle", {-RowWidth / 2 + 90, 0, 0}, "", RowTextSize, RowOrder + 1);
    name.align = TextDisplay::Align::Left;
    item.UsernameTitle = &name;

    auto& points = SceneKit::Label(row, "Points", {RowWidth / 2 - 80, 0, 0}, "", RowTextSize, RowOrder + 1);
    points.align = TextDisplay::Align::Right;
    item.Points = &points;

    auto& rank = row.CreateChild("RankIcon");
    rank.SetLocalPosition({RowWidth / 2 - 35, 0, 0});
    item.RankIcon = &BasicRankIcon::AddTo(rank, {60, 60}, RowOrder + 1);
    return row;
}

} // namespace bf
