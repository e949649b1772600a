/*
 * Builds the frame that the screens stand in: a system object with the camera and start-up
 * components, a parent for all screens, the navigation with its header bar, and the start section.
 * The constructor does all the work through its initialisers, and each build step uses objects
 * made by the ones before it. The references it keeps give other code access to these objects.
 */
#include "app/SceneShell.h"

#include "app/SceneKit.h"
#include "decor/BirdAnimationControl.h"
#include "decor/RotateStar.h"
#include "layout/CameraCorner.h"
#include "layout/CameraSizeAdjuster.h"
#include "platform/Displays.h"
#include "platform/Scene.h"
#include "platform/SkeletonAnimation.h"
#include "startup/AdsInitializer.h"
#include "startup/AppTrackingTransparency.h"
#include "ui/Art.h"
#include "ui/GenericButton.h"
#include "ui/NavigationHeader.h"
#include "ui/NavigationMain.h"
#include "ui/Palette.h"
#include "ui/TypeScale.h"

namespace bf {

namespace {

// The header bar's height in world units; it is pinned to the top edge of the safe area.
constexpr float HeaderHeight = 2.0f;

} // namespace

// Members are initialised in the order the class declares them, not the order written here.
// BuildHeader needs HeaderBar and BuildStartSection needs Screens, so moving a declaration in the
// class can make a step use a reference that is not bound yet.
SceneShell::SceneShell(Scene& scene_)
    : scene(scene_), System(BuildSystem()), Screens(scene.CreateObject("Screens")),
      Navigation(System.AddComponent<NavigationMain>()), HeaderBar(Screens.CreateChild("HeaderBar")),
      Header(BuildHeader()), StartSection(BuildStartSection()) {
    // Navigation is created before the header exists, so the link can only be set once both are
    // there.
    Navigation.Header = &Header;
}

GameObject& SceneShell::BuildSystem() {
    auto& system = scene.CreateObject("System");
    // The art is laid out for a 1536 pixel wide screen at 100 pixels per unit: 15.36 units across.
    system.AddComponent<CameraSizeAdjuster>();
    auto& consent = system.AddComponent<AppTrackingTransparency>();
    system.AddComponent<AdsInitializer>().appTrackingTransparency = &consent;
    return system;
}

NavigationHeader& SceneShell::BuildHeader() {
    auto& pin = HeaderBar.AddComponent<CameraCorner>();
    pin.Corner = CornerType::TOP;
    pin.SafeArea = true;
    pin.ConstantUpdate = true;
    // The bar's centre lies half its height below the pinned point, so it reaches from that point
    // down to -2. Orders from 100 up keep it above the screens' own elements.
    auto& bar = SceneKit::Panel(HeaderBar, "Bar", {0, -HeaderHeight / 2, 0},
                                {SceneKit::ScreenWidth, HeaderHeight}, SceneKit::Deck, 100);
    auto& header = HeaderBar.AddComponent<NavigationHeader>();
    header.TextField = &SceneKit::Label(bar, "Title", {0, 0, 0}, "", 0.8f, 101);
    // The centre is at -7.68 + 1.2 = -6.48, which leaves 0.3 between the button and the screen's
    // left edge. The message goes to HeaderBar, where the NavigationHeader sits.
    auto& back = SceneKit::IconButton(bar, "BackButton", {-SceneKit::ScreenWidth / 2 + 1.2f, 0, 0},
                                      {1.8f, 1.6f}, Art::BackIcon, HeaderBar, "OnBackClicked", 102);
    header.BackButton = &back.Object();
    // The header starts hidden, while the start section below is built visible.
    HeaderBar.SetActive(false);
    return header;
}

GameObject& SceneShell::BuildStartSection() {
    auto& section = SceneKit::Screen(Screens, "StartSection", true);
    SceneKit::Icon(section, "Emblem", {0, 9.2f, 0}, {4.4f, 4.4f}, Art::BattleshipEmblem, 1);
    SceneKit::Label(section, "Title", {0, 6, 0}, "Brinefleet", 1.4f);

    auto& star = SceneKit::Icon(section, "Star", {4.5f, 9, 0}, {1.2f, 1.2f}, Art::Star, 1);
    star.AddComponent<RotateStar>();

    auto& bird = SceneKit::Icon(section, "Bird", {-4, 10, 0}, {1.4f, 1.4f}, Art::Seagull, 1);
    auto& skeleton = bird.AddComponent<SkeletonAnimation>();
    skeleton.animations["animation"] = 1.5;
    bird.AddComponent<BirdAnimationControl>().birdSkeletonAnimation = &skeleton;

    // The art's authors and licences, as the licences ask; assets/CREDITS.md has the full list.
    auto& credits =
        SceneKit::Label(section, "Credits", {0, -11.6f, 0}, Tr(CreditsLine), TypeScale::Small, 1, 14);
    credits.colour = Palette::Hint;
    return section;
}

} // namespace bf
