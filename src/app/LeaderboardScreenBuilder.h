#pragma once

#include "platform/GameObject.h"
#include "platform/Scene.h"

namespace bf {

class Leaderboard;
class ScrollView;
class Services;

// Builds the leaderboard screen under a parent: a hidden section with the Leaderboard controller, a
// scroll view whose content receives the rows, the row template (portrait, name, points, rank icon)
// and the wait indicator. The view and its content are measured in row units, 90 between rows, and
// scaled into world units on a portrait screen 15.36 units wide; the view is exactly as tall as the
// smallest content, so up to five rows need no scrolling.
class LeaderboardScreenBuilder {
public:
    // World units per row unit.
    static constexpr float ContentScale = 0.04f;
    // Where the view's lower edge stands in the section, in world units.
    static constexpr float ViewBottom = -10.5f;

    // References to what was built; the scene owns all of it.
    struct Objects {
        // The screen's section, hidden until navigated to.
        GameObject& Section;
        // The screen's controller, on the section.
        Leaderboard& Controller;
        // The scroll view over the content.
        ScrollView& View;
        // The content that receives the rows.
        GameObject& ContentHolder;
        // The wait indicator over the list; the header stays free, so back is always possible.
        GameObject& LoadingPopup;
    };

    // Builds everything under the parent, hidden; `services` is the account-service client.
    static Objects Build(GameObject& parent, Services* services);

    // The row template the controller copies.
    static GameObject& BuildRow(GameObject& parent);
};

} // namespace bf
