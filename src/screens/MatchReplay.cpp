/*
 * Plays back a finished match shot by shot on two boards. Open forgets the previous match and
 * requests the new one; Completed builds boards_, then sets replay_ and starts playing. From then
 * on step_, the number of shots already shown, is the one position that drawing, text and timing
 * go by, and ShowStep is how it moves. Update advances it by the clock, while buttons and keys
 * call the same stepping methods. Those methods do nothing until boards_ exists.
 */
#include "screens/MatchReplay.h"

#include "account/ServiceTexts.h"
#include "platform/Displays.h"
#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/Keys.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/Translation.h"
#include "screens/MatchHistory.h"
#include "ui/Art.h"
#include "ui/KeyboardFocus.h"
#include "ui/Palette.h"

#include <algorithm>
#include <stdexcept>

namespace bf {

namespace {

std::string CellName(const ReplayShot& shot) {
    // Columns become letters and rows count from 1, so x 2, y 4 reads "C5".
    return std::string(1, static_cast<char>('A' + shot.x)) + std::to_string(shot.y + 1);
}

} // namespace

void MatchReplay::OnCreated() {
    OnMessage("onPlayPauseClicked", [this] { PlayPause(); });
    OnMessage("onStepForwardClicked", [this] { StepForward(); });
    OnMessage("onStepBackClicked", [this] { StepBack(); });
    OnMessage("onSpeedClicked", [this] { CycleSpeed(); });
}

void MatchReplay::OnFirstActivation() {
    if (services) {
        subscription_ = services->onGetMatchReplayCompleted.Subscribe(
            [this](Services&, const ServicesEventArgs& e) { Completed(e); });
    }
}

void MatchReplay::OnDestroyed() {
    subscription_.Disconnect();
}

void MatchReplay::OnShown() {
    // The arrows step through the replay here instead of moving the focus ring.
    if (focus) {
        // The earlier setting is kept so that OnHidden can put it back for the other screens.
        arrowsMovedFocus_ = focus->arrowsMoveFocus;
        focus->arrowsMoveFocus = false;
    }
}

void MatchReplay::OnHidden() {
    if (focus) {
        focus->arrowsMoveFocus = arrowsMovedFocus_;
    }
    // step_ is kept, so a replay shown again without a new Open stands paused where it was left.
    playing_ = false;
}

void MatchReplay::Open(const MatchHistoryItem& item) {
    wanted_ = item;
    boards_.reset();
    replay_.reset();
    playing_ = false;
    step_ = 0;
    elapsed_ = 0;
    // Keeps the previous match's boards out of sight until the new reply has been read.
    SetShown(stage, false);
    if (title) {
        title->SetText(MatchHistory::TitleOf(item));
    }
    if (status) {
        status->SetText(Tr(LoadingText));
    }
    if (!services) {
        GetLog().Write("MatchReplay: no account service to ask for the match");
        return;
    }
    waiting_ = true;
    services->getMatchReplay(item.id);
}

void MatchReplay::Completed(const ServicesEventArgs& e) {
    // A reply to an earlier opening, answered after another match was asked for, is not this one.
    if (!waiting_ || services->_replayMatchId != wanted_.id) {
        return;
    }
    waiting_ = false;
    if (!e.success || !services->matchReplay) {
        if (status) {
            status->SetText(std::string(Tr("The replay could not be fetched.")) + " " +
                            ServiceTexts::RefusalOr(e, "Please try again later."));
        }
        return;
    }
    try {
        // The constructor refuses a replay it cannot use by throwing. boards_ is then left empty,
        // so the playing and stepping methods stay inactive.
        boards_.emplace(*services->matchReplay);
    } catch (const std::invalid_argument&) {
        if (status) {
            status->SetText(Tr(UnreadableText));
        }
        return;
    }
    // Set only after the boards were built, so a refused replay leaves both empty.
    replay_ = *services->matchReplay;
    if (opponentLabel) {
        const auto& name = replay_->summary.opponent;
        opponentLabel->SetText(name.empty() ? std::string(Tr("Their fleet"))
                                            : Fill(Tr("{name}'s fleet"), {{"name", name}}));
    }
    SetShown(stage, true);
    ShowStep(0);
    // A match without shots stays at step 0 and does not start playing. ShowControls comes after
    // this because its caption depends on playing_.
    playing_ = boards_->ShotCount() > 0;
    ShowControls();
}

double MatchReplay::GapBefore(std::size_t shot) const {
    const auto& shots = replay_->shots;
    // The first shot is timed from 0 ms. With shots at 1500 and 4000 ms, the gaps are 1.5 s and
    // 2.5 s before the cap. Times out of order give 0 rather than a negative gap, and long waits
    // are cut to MaxGapSeconds. The index must be that of an existing shot.
    const int previous = shot == 0 ? 0 : shots[shot - 1].ms;
    return std::clamp((shots[shot].ms - previous) / 1000.0, 0.0, MaxGapSeconds);
}

void MatchReplay::Update() {
    // Comes before the test for playing, so that keys also work while paused.
    HandleKeys();
    if (!playing_ || !boards_) {
        return;
    }
    elapsed_ += DeltaTime() * Speed();
    // step_ is also the index of the next shot, so it is checked against the count before
    // GapBefore uses it. Several shots can fall due in one frame: 3.0 s with gaps of 1.0 and 1.5
    // shows both and carries 0.5 s over.
    while (playing_ && step_ < boards_->ShotCount() && elapsed_ >= GapBefore(step_)) {
        // Subtracted before ShowStep, which moves step_ on to the next gap.
        elapsed_ -= GapBefore(step_);
        ShowStep(step_ + 1);
    }
    if (step_ >= boards_->ShotCount()) {
        playing_ = false;
        ShowControls();
    }
}

void MatchReplay::HandleKeys() {
    for (const auto& key : GetScene().GetInput().KeyEvents()) {
        if (!key.down || key.modifiers != Modifiers::None) {
            continue;
        }
        // Held arrows step on with the key's repeats; Space and S act once per press.
        if (key.key == Key::Left) {
            StepBack();
        } else if (key.key == Key::Right) {
            StepForward();
        } else if (key.repeat) {
            continue;
        } else if (key.key == Key::Space) {
            PlayPause();
        } else if (key.key == CharacterKey('s')) {
            CycleSpeed();
        }
    }
}

void MatchReplay::PlayPause() {
    if (!boards_) {
        return;
    }
    if (!playing_ && step_ >= boards_->ShotCount()) {
        // Play at the end starts again from the first shot.
        ShowStep(0);
    }
    // Toggles, but a match without shots cannot start playing.
    playing_ = !playing_ && boards_->ShotCount() > 0;
    // The part of the gap already waited is dropped, so the next shot gets its full gap after a
    // pause or after stepping by hand.
    elapsed_ = 0;
    ShowControls();
}

void MatchReplay::StepForward() {
    // At the last shot this does nothing; before it, a manual step also pauses the playback.
    if (boards_ && step_ < boards_->ShotCount()) {
        playing_ = false;
        ShowStep(step_ + 1);
        ShowControls();
    }
}

void MatchReplay::StepBack() {
    if (boards_ && step_ > 0) {
        playing_ = false;
        ShowStep(step_ - 1);
        ShowControls();
    }
}

void MatchReplay::CycleSpeed() {
    // Wraps to the first speed after the last. Update reads the speed each frame, so the change
    // counts from the next time step on.
    speedIndex_ = (speedIndex_ + 1) % Speeds.size();
    ShowControls();
}

std::string MatchReplay::ShotText() const {
    if (!replay_) {
        return "";
    }
    const auto total = std::to_string(replay_->shots.size());
    if (step_ == 0) {
        return replay_->shots.empty()
                   ? std::string(Tr("Not a shot was fired."))
                   : Fill(TrN("The fleets are laid. 0 of {total} shot.",
                              "The fleets are laid. 0 of {total} shots.", replay_->shots.size()),
                          {{"total", total}});
    }
    // After step 1 the latest shot is shots[0]. Step 0 has no shot and was answered above.
    const auto& shot = replay_->shots[step_ - 1];
    const std::string opponent = replay_->summary.opponent.empty() ? Tr("They") : replay_->summary.opponent;
    // Sinking is tested first, so a shot that sank a ship is not reported as a plain hit.
    const std::string what = shot.sunk ? Tr("and sank a ship") : (shot.hit ? Tr("a hit") : Tr("a miss"));
    const std::string late = shot.automatic ? Tr(" (time ran out)") : "";
    // Step 3 of 40, an own hit at x 2, y 4, reads "Shot 3 of 40: You fired at C5, a hit." The late
    // note brings its own leading space, so leaving it out leaves no gap.
    return Fill(shot.mine ? Tr("Shot {step} of {total}: You fired at {cell}, {what}{late}.")
                          : Tr("Shot {step} of {total}: {name} fired at {cell}, {what}{late}."),
                {{"step", std::to_string(step_)},
                 {"total", total},
                 {"name", opponent},
                 {"cell", CellName(shot)},
                 {"what", what},
                 {"late", late}});
}

void MatchReplay::ShowStep(std::size_t step) {
    // Needs boards_ to be set. step_ is stored first because ShotText reads it, and both grids are
    // taken for that step, so going back works just like going forward.
    step_ = std::min(step, boards_->ShotCount());
    Paint(own, boards_->Own(step_));
    Paint(opponent, boards_->Opponent(step_));
    if (status) {
        status->SetText(ShotText());
    }
}

void MatchReplay::Paint(BoardCells& cells, const ReplayBoards::Grid& grid) {
    for (std::size_t k = 0; k < grid.size(); ++k) {
        const auto cell = grid[k];
        if (auto* panel = cells.panels[k]) {
            // A miss keeps the water colour and differs only by its marker. A hit on a ship not
            // yet sunk falls into the last case and changes to the hit colour once the ship is
            // sunk.
            panel->colour = cell == ReplayBoards::Cell::Water || cell == ReplayBoards::Cell::Miss
                                ? Palette::Water
                            : cell == ReplayBoards::Cell::Sunk ? Palette::Hit
                                                               : Palette::Hint;
        }
        if (auto* marker = cells.markers[k]) {
            const bool hit = cell == ReplayBoards::Cell::Hit || cell == ReplayBoards::Cell::Sunk;
            marker->image = hit ? Art::HitMarker : Art::MissMarker;
            // Markers are hidden again on other cells, which is what clears them when stepping
            // back.
            SetShown(&marker->Object(), hit || cell == ReplayBoards::Cell::Miss);
        }
    }
}

void MatchReplay::ShowControls() {
    if (playCaption) {
        // The caption names what a press will do, not the present state.
        playCaption->SetText(playing_ ? Tr("Pause") : Tr("Play"));
    }
    if (speedCaption) {
        speedCaption->SetText(std::to_string(Speed()) + "x");
    }
}

} // namespace bf
