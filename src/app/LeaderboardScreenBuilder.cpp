#include "app/LeaderboardScreenBuilder.h"

#include "app/SceneKit.h"
#include "platform/Displays.h"
#include "platform/Translation.h"
#include "screens/Leaderboard.h"
#include "screens/LeaderboardItem.h"
#include "ui/BasicAvatar.h"
#include "ui/BasicRankIcon.h"
#include "ui/ShrinkToFit.h"
#include "ui/TypeScale.h"

namespace bf {

namespace {

// Row units: a row is 80 high and 370 wide, its parts laid out from the left.
constexpr float RowHeight = 80;
constexpr float RowWidth = 370;
constexpr float RowTextSize = TypeScale::Large / LeaderboardScreenBuilder::ContentScale;
// A long name or score shrinks, but never below the smallest size of the type scale.
constexpr float RowTextMin = TypeScale::Small / LeaderboardScreenBuilder::ContentScale;
// The place number's box at the row's left end, then the portrait.
constexpr float PlaceWidth = 40;
constexpr float AvatarCentre = -RowWidth / 2 + PlaceWidth + 37;
// The name's box from its left edge, right of the portrait, to the points' box, which ends left of
// the rank icon.
constexpr float NameLeft = AvatarCentre + 37 + 10;
constexpr float PointsRight = RowWidth / 2 - 75;
constexpr float PointsWidth = 70;
constexpr float NameWidth = PointsRight - PointsWidth - 8 - NameLeft;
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
    return SceneKit::WaitPopup(section, "LoadingPopup", Tr("Loading..."), LoadingOrder, centre,
                               {SceneKit::ScreenWidth, height});
}

} // namespace

LeaderboardScreenBuilder::Objects LeaderboardScreenBuilder::Build(GameObject& parent, Services* services) {
    auto& section = SceneKit::Screen(parent, "LeaderboardSection", false);
    auto& controller = AddController(section, services);
    auto& view = BuildView(section);
    auto& popup = BuildLoadingPopup(section);
    controller.ContentHolder = view.content;
    controller.LoadingPopup = &popup;
    return {section, controller, view, *view.content, popup};
}

GameObject& LeaderboardScreenBuilder::BuildRow(GameObject& parent) {
    auto& row = SceneKit::Panel(parent, "LeaderboardItem", {0, 0, 0}, {RowWidth, RowHeight}, SceneKit::Deck,
                                RowOrder);
    row.AddComponent<LayoutElement>().SetHeight(RowHeight);
    auto& item = row.AddComponent<LeaderboardItem>();

    // The signed-in player's row: a frame in the accent colour around the row.
    auto& own = SceneKit::Panel(row, "OwnRowMark", {0, 0, 0}, {RowWidth + 8, RowHeight + 8}, SceneKit::Accent,
                                RowOrder - 1);
    own.SetActive(false);
    item.OwnRowMark = &own;

    auto& place = SceneKit::Label(row, "Place", {-RowWidth / 2 + (PlaceWidth - 4) / 2, 0, 0}, "", RowTextSize,
                                  RowOrder + 1, PlaceWidth - 4);
    place.align = TextDisplay::Align::Right;
    auto& fitPlace = place.Object().AddComponent<ShrinkToFit>();
    fitPlace.text = &place;
    fitPlace.fullSize = RowTextSize;
    fitPlace.minSize = RowTextMin;
    item.Place = &place;

    auto& avatar = row.CreateChild("Avatar");
    avatar.SetLocalPosition({AvatarCentre, 0, 0});
    item.Avatar = &BasicAvatar::AddTo(avatar, {66, 66}, RowOrder + 1);

    // A one-line text box is as wide as its text and centred on its object, so an alignment alone
    // would still centre each name on one point. The name and the points get boxes of their own
    // width instead (the wrap width), the name's starting at one left edge and the points' ending
    // at one right edge; a name too long for its box wraps at its spaces onto a second line, and
    // a word (or a score) too long for it is drawn smaller.
    auto& name = SceneKit::Label(row, "UsernameTitle", {NameLeft + NameWidth / 2, 0, 0}, "", RowTextSize,
                                 RowOrder + 1, NameWidth);
    name.align = TextDisplay::Align::Left;
    auto& fit = name.Object().AddComponent<ShrinkToFit>();
    fit.text = &name;
    fit.fullSize = RowTextSize;
    fit.minSize = RowTextMin;
    item.UsernameTitle = &name;

    auto& points = SceneKit::Label(row, "Points", {PointsRight - PointsWidth / 2, 0, 0}, "", RowTextSize,
                                   RowOrder + 1, PointsWidth);
    points.align = TextDisplay::Align::Right;
    auto& fitPoints = points.Object().AddComponent<ShrinkToFit>();
    fitPoints.text = &points;
    fitPoints.fullSize = RowTextSize;
    fitPoints.minSize = RowTextMin;
    item.Points = &points;

    auto& rank = row.CreateChild("RankIcon");
    rank.SetLocalPosition({RowWidth / 2 - 35, 0, 0});
    item.RankIcon = &BasicRankIcon::AddTo(rank, {60, 60}, RowOrder + 1);
    return row;
}

} // namespace bf
