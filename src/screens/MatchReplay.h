#pragma once

#include "account/Services.h"
#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Translation.h"
#include "screens/ReplayBoards.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>

namespace bf {

class GameObject;
class ImageDisplay;
class KeyboardFocus;
class TextDisplay;

// The replay screen, on its section: fetches one of the player's matches and plays it shot by shot
// on two boards side by side, the player's own fleet with the opponent's shots and the opponent's
// side with the player's, at the pace the shots were fired (1x, 4x or 16x). Play and pause, a step
// back and forward and the speed have buttons and keys: Space, Left, Right and S. The opponent's
// fleet shows only where the match revealed it until the last shot.
class MatchReplay : public Component {
public:
    static constexpr std::array<int, 3> Speeds{1, 4, 16};
    // A longer wait between two shots (a player thinking, a turn running out) plays as this long
    // at 1x, so a replay never stands still for half a minute.
    static constexpr double MaxGapSeconds = 3;

    // One board's cells as the builder made them: the cell's panel and its marker, at X + 10 * Y.
    struct BoardCells {
        std::array<ImageDisplay*, 100> panels{};
        std::array<ImageDisplay*, 100> markers{};
    };

    // Set up by the scene.
    Services* services = nullptr;
    KeyboardFocus* focus = nullptr;
    BoardCells own;
    BoardCells opponent;
    TextDisplay* title = nullptr;
    TextDisplay* opponentLabel = nullptr;
    TextDisplay* status = nullptr;
    TextDisplay* playCaption = nullptr;
    TextDisplay* speedCaption = nullptr;
    // The boards and controls, hidden until a replay has arrived.
    GameObject* stage = nullptr;

    // Fetches the match and shows the wait text; the replay starts playing when it arrives.
    void Open(const MatchHistoryItem& item);

    void PlayPause();
    void StepForward();
    void StepBack();
    void CycleSpeed();

    // Shots shown so far, 0 to the match's number of shots.
    std::size_t Step() const { return step_; }
    bool Playing() const { return playing_; }
    int Speed() const { return Speeds[speedIndex_]; }
    const std::optional<ReplayBoards>& Boards() const { return boards_; }

    // "Shot 3 of 40: you fired at B4, a hit." for the shot just shown.
    std::string ShotText() const;

    static constexpr const char* LoadingText = N_("Hauling the logbook up from the hold...");
    static constexpr const char* UnreadableText = N_("This replay could not be read.");

protected:
    void OnCreated() override;
    void OnFirstActivation() override;
    void OnShown() override;
    void OnHidden() override;
    void OnDestroyed() override;
    void Update() override;

private:
    void Completed(const ServicesEventArgs& e);
    void HandleKeys();
    void ShowStep(std::size_t step);
    void Paint(BoardCells& cells, const ReplayBoards::Grid& grid);
    void ShowControls();
    double GapBefore(std::size_t shot) const;

    std::optional<ReplayBoards> boards_;
    std::optional<MatchReplayData> replay_;
    MatchHistoryItem wanted_;
    bool waiting_ = false;
    std::size_t step_ = 0;
    bool playing_ = false;
    std::size_t speedIndex_ = 0;
    double elapsed_ = 0;
    bool arrowsMovedFocus_ = true;
    Event<Services&, const ServicesEventArgs&>::Subscription subscription_;
};

} // namespace bf
