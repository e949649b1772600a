/*
 * Carries one match from placement through shooting to its end, with no timer of its own: every
 * limit is a deadline compared with the time a call brings. PlaceShips and Shoot run Advance
 * first, so limits that have already expired are settled before the player's move is judged.
 * Played and automatic shots share Fire, which marks the board, records the shot, reports it to
 * both seats and either ends the match or passes the turn. A seat is used directly as an array
 * index, so it must be 0 or 1, and 1 - seat is the opponent.
 */
#include "server/game/MatchJudge.h"

#include "common/GameValidator.h"
#include "common/ProtocolWords.h"
#include "common/ShotResultCodec.h"

#include <algorithm>

namespace bfs {

namespace {

GameTime Seconds(int seconds) {
    return std::chrono::seconds(seconds);
}

} // namespace

// The grace is part of the stored deadline here and in each later turn, which is why ResumeState
// takes it off again.
MatchJudge::MatchJudge(MatchSettings settings, Output& output, std::uint32_t seed, GameTime now)
    : settings_(settings), output_(output), random_(seed), startedAt_(now),
      deadline_(now + settings.matchFoundPause + Seconds(settings.timers.maxSecondsForPlacement) +
                settings.grace) {}

MatchJudge::Verdict MatchJudge::PlaceShips(int seat, std::span<const std::string_view> fields, GameTime now) {
    // If the placement limit has passed, this fixes a random fleet for the seat and leaves the
    // phase, so a late placement gets WrongPhase.
    Advance(now);
    if (phase_ != Phase::Placement) {
        return Verdict::WrongPhase;
    }
    if (fleets_[static_cast<std::size_t>(seat)]) {
        return Verdict::AlreadyPlaced;
    }
    auto fleet = Fleet::FromFields(fields);
    FixFleet(seat, fleet ? *fleet : Fleet::Random(random_));
    // Whichever seat places second starts the shooting; the first one only waits.
    if (fleets_[0] && fleets_[1]) {
        StartShooting(now);
    }
    return Verdict::Accepted;
}

void MatchJudge::FixFleet(int seat, Fleet fleet) {
    fleets_[static_cast<std::size_t>(seat)] = fleet;
    output_.Send(seat, std::string(bf::ProtocolWords::ShipsPlaced) + " " + fleet.Fields());
}

void MatchJudge::StartShooting(GameTime now) {
    phase_ = Phase::Shooting;
    turn_ = std::uniform_int_distribution<int>(0, 1)(random_);
    output_.Send(turn_, std::string(bf::ProtocolWords::ShootingStarts) + " " +
                            std::string(bf::ProtocolWords::YouFirst));
    output_.Send(1 - turn_, std::string(bf::ProtocolWords::ShootingStarts) + " OPPONENT_FIRST");
    // The turn is timed from the `now` passed in, which is the expired limit when Advance starts
    // the shooting.
    deadline_ = now + Seconds(settings_.timers.maxSecondsPerShoot) + settings_.grace;
}

MatchJudge::Verdict MatchJudge::Shoot(int seat, int x, int y, GameTime now) {
    Advance(now);
    if (phase_ != Phase::Shooting) {
        return Verdict::WrongPhase;
    }
    if (seat != turn_) {
        return Verdict::NotYourTurn;
    }
    if (!bf::GameValidator::ValidateShot(x, y)) {
        return Verdict::OffBoard;
    }
    // Cells are numbered row by row, so x 3, y 4 is cell 43. The range check has to come first,
    // because this index relies on it.
    if (boards_[static_cast<std::size_t>(1 - seat)].shot[static_cast<std::size_t>(x + 10 * y)]) {
        return Verdict::AlreadyShot;
    }
    // Only an accepted shot clears the count. Fire leaves it alone, so automatic shots keep a run
    // of timeouts going.
    timeoutsInARow_[static_cast<std::size_t>(seat)] = 0;
    Fire(seat, x, y, false, now);
    return Verdict::Accepted;
}

void MatchJudge::Fire(int seat, int x, int y, bool automatic, GameTime now) {
    const int target = 1 - seat;
    auto& board = boards_[static_cast<std::size_t>(target)];
    const auto& fleet = *fleets_[static_cast<std::size_t>(target)];
    board.shot[static_cast<std::size_t>(x + 10 * y)] = true;
    const int size = fleet.SizeAt(x, y);
    int sunk = 0;
    if (size != 0) {
        ++board.hits;
        // Hits are counted per ship size, which identifies a ship because the fleet is looked up
        // by size. The third hit on the ship of size 3 sinks it. Both callers of Fire pass only
        // cells not yet shot, so no cell counts twice.
        if (++board.hitsBySize[static_cast<std::size_t>(size)] == size) {
            sunk = size;
        }
    }
    shots_.push_back({seat, x, y, size != 0, sunk != 0, automatic, now - startedAt_});

    const auto fields = bf::ShotResultCodec::Encode(ResultOf(shots_.back()));
    output_.Send(seat, std::string(bf::ProtocolWords::MyShotResult) + " " + fields);
    output_.Send(target, std::string(bf::ProtocolWords::OpponentShotResult) + " " + fields);

    if (board.hits == Fleet::CellCount) {
        End(seat, EndReason::FleetSunk, now);
        return;
    }
    // The turn passes after a hit as well as after a miss.
    turn_ = target;
    deadline_ = now + Seconds(settings_.timers.maxSecondsPerShoot) + settings_.grace;
}

void MatchJudge::GiveUp(int seat, GameTime now) {
    // End overwrites the outcome without checking, so this guard keeps the first result.
    if (phase_ != Phase::Over) {
        End(1 - seat, EndReason::GaveUp, now);
    }
}

void MatchJudge::Leave(int seat, GameTime now) {
    if (phase_ != Phase::Over) {
        End(1 - seat, EndReason::Left, now);
    }
}

void MatchJudge::Advance(GameTime now) {
    // One late call may cover several limits. Each is applied at its own deadline rather than at
    // `now`: with turns of 32 seconds including grace and a deadline at 100, a call at 140 handles
    // 100 and then 132.
    while (phase_ != Phase::Over && now >= deadline_) {
        if (phase_ == Phase::Placement) {
            const GameTime limit = deadline_;
            for (int seat = 0; seat < 2; ++seat) {
                if (!fleets_[static_cast<std::size_t>(seat)]) {
                    FixFleet(seat, Fleet::Random(random_));
                }
            }
            StartShooting(limit);
        } else {
            TimeOut(deadline_);
        }
    }
}

void MatchJudge::TimeOut(GameTime at) {
    const int seat = turn_;
    // The miss is counted before the comparison, so with a limit of 3 the first two misses in a
    // row fire a random shot and the third loses without one.
    if (++timeoutsInARow_[static_cast<std::size_t>(seat)] >= settings_.timeoutsToLose) {
        End(1 - seat, EndReason::TimedOut, at);
        return;
    }
    // A random cell not yet shot: the board has 100 and a match ends before all are shot.
    const auto& shot = boards_[static_cast<std::size_t>(1 - seat)].shot;
    std::vector<int> open;
    for (int cell = 0; cell < 100; ++cell) {
        if (!shot[static_cast<std::size_t>(cell)]) {
            open.push_back(cell);
        }
    }
    const int cell = open[std::uniform_int_distribution<std::size_t>(0, open.size() - 1)(random_)];
    // This reverses x + 10 * y: cell 43 gives x 3, y 4.
    Fire(seat, cell % 10, cell / 10, true, at);
}

void MatchJudge::End(int winner, EndReason reason, GameTime now) {
    phase_ = Phase::Over;
    outcome_ = Outcome{winner, reason, now};
}

bf::ShotResult MatchJudge::ResultOf(const MatchShot& shot) const {
    bf::ShotResult result{shot.hit, shot.x, shot.y, shot.sunk};
    // The ship's size, position and direction are filled in only once it is sunk. Fire and
    // ResumeState both build results here, so a replayed shot matches the one first sent.
    if (shot.sunk) {
        const auto& fleet = *fleets_[static_cast<std::size_t>(1 - shot.shooter)];
        const int size = fleet.SizeAt(shot.x, shot.y);
        const auto& ship = fleet.Ship(size);
        result.revealShipType = size;
        result.revealShipX = ship.X;
        result.revealShipY = ship.Y;
        result.isHorizontal = ship.IsHorizontal;
    }
    return result;
}

bf::MatchResumeState MatchJudge::ResumeState(int seat, GameTime now) const {
    bf::MatchResumeState state;
    state.phase = phase_ == Phase::Placement ? bf::MatchResumeState::Phase::Placement
                                             : bf::MatchResumeState::Phase::Shooting;
    state.myTurn = phase_ == Phase::Shooting && turn_ == seat;
    const auto left = deadline_ - settings_.grace - now;
    // During the grace the difference is negative and is reported as 0.
    state.millisecondsLeft = static_cast<int>(std::max<GameTime::rep>(0, left.count()));
    state.missedTurns = timeoutsInARow_[static_cast<std::size_t>(seat)];
    if (const auto& fleet = fleets_[static_cast<std::size_t>(seat)]) {
        bf::FleetCodec::Ships ships;
        // Sizes 2 to 5 go into slots 0 to 3.
        for (int size = 2; size <= 5; ++size) {
            ships[static_cast<std::size_t>(size - 2)] = fleet->Ship(size);
        }
        state.fleet = ships;
    }
    for (const auto& shot : shots_) {
        state.shots.push_back({shot.shooter == seat, ResultOf(shot)});
    }
    return state;
}

std::optional<GameTime> MatchJudge::Deadline() const {
    if (phase_ == Phase::Over) {
        return std::nullopt;
    }
    return deadline_;
}

} // namespace bfs
