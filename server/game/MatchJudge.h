#pragma once

#include "common/MatchResumeCodec.h"
#include "server/game/Fleet.h"
#include "server/game/GameClock.h"
#include "server/game/MatchSettings.h"
#include "server/store/StoreRecords.h"

#include <array>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace bfs {

// The judge of one match between seats 0 and 1: fixes both fleets, decides the first shooter, hits,
// sinkings and turns, shoots for a player who lets the turn run out, and decides the winner. It
// knows nothing of connections: it writes its lines to an output and is told the time by each
// call. Once the match is over every call is ignored.
class MatchJudge {
public:
    enum class Phase { Placement, Shooting, Over };
    enum class EndReason { FleetSunk, GaveUp, Left, TimedOut };

    // Where the judge's lines go.
    class Output {
    public:
        virtual ~Output() = default;
        // One protocol line for the player in `seat`.
        virtual void Send(int seat, std::string line) = 0;
    };

    // What a call made of a player's line; anything but Accepted leaves the match unchanged.
    enum class Verdict { Accepted, WrongPhase, NotYourTurn, OffBoard, AlreadyShot, AlreadyPlaced };

    struct Outcome {
        int winner;
        EndReason reason;
        GameTime at;
    };

    // Starts the placement phase at `now` (the time "MATCH_FOUND" was sent).
    MatchJudge(MatchSettings settings, Output& output, std::uint32_t seed, GameTime now);

    // "PLACE_SHIPS" with its fields. An illegal fleet is replaced by a random legal one; either way
    // the player gets "SHIPS_PLACED" with the fleet as held.
    Verdict PlaceShips(int seat, std::span<const std::string_view> fields, GameTime now);
    // "SHOOT x y".
    Verdict Shoot(int seat, int x, int y, GameTime now);
    // "GIVE_UP": the player loses.
    void GiveUp(int seat, GameTime now);
    // The player's connection is gone: the player loses.
    void Leave(int seat, GameTime now);
    // Applies every time limit that has run out by `now`.
    void Advance(GameTime now);

    Phase CurrentPhase() const { return phase_; }
    // The seat on turn while shooting.
    int Turn() const { return turn_; }
    // The next time limit, if one runs.
    std::optional<GameTime> Deadline() const;
    // The fleet of a seat once it is fixed.
    const std::optional<Fleet>& FleetOf(int seat) const { return fleets_[static_cast<std::size_t>(seat)]; }
    // Every shot in order, timed from the start of the match, as the match record keeps them.
    const std::vector<MatchShot>& Shots() const { return shots_; }
    const std::optional<Outcome>& Result() const { return outcome_; }
    GameTime StartedAt() const { return startedAt_; }
    // What a player taking its seat back is told of the match at `now`: the phase, the turn and the
    // time left of the running clock as the client counts it (without the grace), its own fleet
    // and every shot with its result. The opponent's name, avatar and points are the caller's.
    bf::MatchResumeState ResumeState(int seat, GameTime now) const;

private:
    struct Board {
        std::array<bool, 100> shot{};
        std::array<int, 6> hitsBySize{};
        int hits = 0;
    };

    void FixFleet(int seat, Fleet fleet);
    void StartShooting(GameTime now);
    void Fire(int seat, int x, int y, bool automatic, GameTime now);
    void TimeOut(GameTime now);
    void End(int winner, EndReason reason, GameTime now);
    // A shot as the shot-result lines reported it.
    bf::ShotResult ResultOf(const MatchShot& shot) const;

    MatchSettings settings_;
    Output& output_;
    std::mt19937 random_;
    Phase phase_ = Phase::Placement;
    GameTime startedAt_;
    GameTime deadline_;
    std::array<std::optional<Fleet>, 2> fleets_;
    std::array<Board, 2> boards_; // boards_[s]: the shots fired at seat s's fleet
    std::array<int, 2> timeoutsInARow_{};
    int turn_ = 0;
    std::vector<MatchShot> shots_;
    std::optional<Outcome> outcome_;
};

} // namespace bfs
