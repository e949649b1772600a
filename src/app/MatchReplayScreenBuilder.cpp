/*
 * Assembles the replay screen's object tree and wires it to one MatchReplay controller on the
 * section. Build makes the section and controller first, because the boards and buttons made later
 * are stored in the controller or send their messages to its object. Title and status hang
 * directly on the section, while the boards, buttons and key hint hang under a stage that can be
 * switched on and off as a whole. The returned references point into the scene built under the
 * parent.
 */
#include "app/MatchReplayScreenBuilder.h"

#include "app/SceneKit.h"
#include "platform/Displays.h"
#include "platform/Translation.h"
#include "screens/MatchReplay.h"
#include "ui/Art.h"
#include "ui/GenericButton.h"
#include "ui/ShrinkToFit.h"
#include "ui/TypeScale.h"

#include <string>

namespace bf {

namespace {

// Two boards of 10 cells of this size each, side by side across the screen with a gap between.
constexpr float CellSize = 0.7f;
constexpr float BoardSide = 10 * CellSize;
constexpr float BoardsY = 1.5f;
// The width left beside the boards is split into three equal gaps, and each centre lies half a gap
// plus half a board from the middle. On a screen 15.36 wide, 1.36 is left, so the gaps are about
// 0.45 and the centres stand at about ±3.73.
constexpr float BoardX = (SceneKit::ScreenWidth - 2 * BoardSide) / 6 + BoardSide / 2;
constexpr int CellOrder = 5;
constexpr Vector2 ControlSize{3.3f, 1.6f};
constexpr float ControlsY = -8;

// Returns the cell and marker images for the controller to keep, and hands the caption's display
// back through `label`. Draw orders stack the frame under the cells and the cells under their
// markers.
MatchReplay::BoardCells BuildBoard(GameObject& stage, const char* name, float x, TextDisplay*& label,
                                   const char* caption) {
    auto& board = stage.CreateChild(name);
    board.SetLocalPosition({x, BoardsY, 0});
    SceneKit::Panel(board, "Frame", {0, 0, 0}, {BoardSide + 0.2f, BoardSide + 0.2f}, Palette::Panel,
                    CellOrder - 1);
    label = &SceneKit::Label(board, "Label", {0, BoardSide / 2 + 0.7f, 0}, caption, TypeScale::Small,
                             CellOrder, BoardSide);
    MatchReplay::BoardCells cells;
    for (int y = 0; y < 10; ++y) {
        for (int column = 0; column < 10; ++column) {
            // Row 1 at the top, as on the match screen.
            const Vector3 at{(static_cast<float>(column) - 4.5f) * CellSize,
                             (4.5f - static_cast<float>(y)) * CellSize, 0};
            // Row-major index, zero-based, while object names count from 1: y = 2 and column = 3
            // give index 23 and "Cell_3_4".
            const auto index = static_cast<std::size_t>(column + 10 * y);
            auto& cell =
                SceneKit::Panel(board, "Cell_" + std::to_string(y + 1) + "_" + std::to_string(column + 1), at,
                                {CellSize * 0.92f, CellSize * 0.92f}, Palette::Water, CellOrder);
            cells.panels[index] = cell.GetComponent<ImageDisplay>();
            auto& marker = SceneKit::Icon(cell, "Marker", {0, 0, 0}, {CellSize * 0.8f, CellSize * 0.8f},
                                          Art::MissMarker, CellOrder + 1);
            cells.markers[index] = marker.GetComponent<ImageDisplay>();
            // Every marker starts hidden, so a new board shows plain water.
            marker.SetActive(false);
        }
    }
    return cells;
}

// The message goes to the section because the controller is a component there, not on the stage.
GenericButton& Control(GameObject& stage, GameObject& section, const char* name, float x, const char* caption,
                       const char* message) {
    return SceneKit::Button(stage, name, {x, ControlsY, 0}, ControlSize, caption, section, message);
}

// Relies on the button having a child named "Caption" that carries a TextDisplay; the result is
// dereferenced unchecked.
TextDisplay& CaptionOf(GenericButton& button) {
    return *button.Object().Find("Caption")->GetComponent<TextDisplay>();
}

} // namespace

MatchReplayScreenBuilder::Objects MatchReplayScreenBuilder::Build(GameObject& parent, Services* services,
                                                                  KeyboardFocus* focus) {
    auto& section = SceneKit::Screen(parent, "ReplaySection", false);
    auto& controller = section.AddComponent<MatchReplay>();
    controller.services = services;
    controller.focus = focus;
    auto& title = SceneKit::Label(section, "Title", {0, 8.8f, 0}, "", TypeScale::Body, CellOrder,
                                  SceneKit::ScreenWidth - 1);
    auto& fit = title.Object().AddComponent<ShrinkToFit>();
    fit.text = &title;
    fit.fullSize = TypeScale::Body;
    fit.width = SceneKit::ScreenWidth - 1;
    controller.title = &title;
    auto& status = SceneKit::Label(section, "Status", {0, -4.2f, 0}, "", TypeScale::Small, CellOrder,
                                   SceneKit::ScreenWidth - 1);
    controller.status = &status;

    auto& stage = section.CreateChild("Stage");
    TextDisplay* ownLabel = nullptr;
    controller.own = BuildBoard(stage, "OwnBoard", -BoardX, ownLabel, Tr("Your fleet"));
    // The opponent's label is written straight into the controller, whereas the own board's label
    // is dropped after building.
    controller.opponent =
        BuildBoard(stage, "OpponentBoard", BoardX, controller.opponentLabel, Tr("Their fleet"));
    // Button width plus a 0.3 gap makes 3.6, so the four centres fall at -5.4, -1.8, 1.8 and 5.4,
    // symmetric about the middle.
    const float step = ControlSize.x + 0.3f;
    auto& back = Control(stage, section, "StepBackButton", -1.5f * step, Tr("Back"), "onStepBackClicked");
    auto& play = Control(stage, section, "PlayButton", -0.5f * step, Tr("Play"), "onPlayPauseClicked");
    auto& forward =
        Control(stage, section, "StepForwardButton", 0.5f * step, Tr("Forward"), "onStepForwardClicked");
    auto& speed = Control(stage, section, "SpeedButton", 1.5f * step, "1x", "onSpeedClicked");
    SceneKit::Label(stage, "KeysHint", {0, -10, 0},
                    Tr("Space plays or pauses, the arrows step, S changes the speed."), TypeScale::Small,
                    CellOrder, SceneKit::ScreenWidth - 1)
        .colour = Palette::Hint;
    controller.playCaption = &CaptionOf(play);
    controller.speedCaption = &CaptionOf(speed);
    controller.stage = &stage;
    // Hides boards and controls together; title and status are outside the stage and unaffected.
    stage.SetActive(false);
    return {section, controller, stage, status, back, play, forward, speed};
}

} // namespace bf
