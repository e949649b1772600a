/*
 * Turns the outcome of a match into result texts without keeping any state: the server's word
 * becomes an enum value, which then picks a translated sentence for the winner or the loser.
 */
#include "match/MatchEnding.h"

#include "common/ProtocolWords.h"
#include "platform/Translation.h"

namespace bf {

MatchEnding MatchEndingFromWord(std::string_view word) {
    if (word == ProtocolWords::EndFleetSunk) {
        return MatchEnding::FleetSunk;
    }
    if (word == ProtocolWords::EndGaveUp) {
        return MatchEnding::GaveUp;
    }
    if (word == ProtocolWords::EndLeft) {
        return MatchEnding::Left;
    }
    if (word == ProtocolWords::EndTimedOut) {
        return MatchEnding::TimedOut;
    }
    return MatchEnding::Unknown;
}

std::string MatchEndingText(bool youWin, MatchEnding ending) {
    switch (ending) {
    case MatchEnding::FleetSunk:
        return youWin ? Tr("You sank the enemy fleet.") : Tr("Your fleet was sunk.");
    case MatchEnding::GaveUp:
        return youWin ? Tr("Your opponent gave up.") : Tr("You gave up.");
    case MatchEnding::Left:
        return youWin ? Tr("Your opponent left the match.") : Tr("You left the match.");
    case MatchEnding::TimedOut:
        return youWin ? Tr("Your opponent's time ran out three turns in a row.")
                      : Tr("Your time ran out three turns in a row.");
    // Listed instead of a default label, so that a compiler which checks switches over enums can
    // point out a newly added ending without a sentence.
    case MatchEnding::Unknown:
        break;
    }
    return {};
}

std::string PointsChangeText(int oldPoints, int newPoints) {
    const int change = newPoints - oldPoints;
    // A negative number already carries its minus sign, so only gains and zero get a prefix: 100
    // to 117 gives "+17", 100 to 84 gives "-16".
    return (change < 0 ? "" : "+") + std::to_string(change);
}

} // namespace bf
