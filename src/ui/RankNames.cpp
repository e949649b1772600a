/*
 * Gives a rank index its translated name and a score its line about the next rank, where an empty
 * name from Of marks the top rank.
 */
#include "ui/RankNames.h"

#include "platform/Translation.h"

#include <array>

namespace bf::RankNames {
namespace {

// The position is the rank index; N_ only marks the names, and Of translates them when called.
constexpr std::array<const char*, 10> Names = {
    N_("Deckhand"), N_("Seaman"),     N_("Able Seaman"), N_("Petty Officer"), N_("Chief Petty Officer"),
    N_("Ensign"),   N_("Lieutenant"), N_("Commander"),   N_("Captain"),       N_("Admiral"),
};

} // namespace

std::string_view Of(int rankIndex) {
    if (rankIndex < 0 || rankIndex >= static_cast<int>(Names.size())) {
        return {};
    }
    return Tr(Names[static_cast<std::size_t>(rankIndex)]);
}

std::string ProgressText(int points, const RankPointsRange& range) {
    const auto next = Of(range.RankIndex + 1);
    if (next.empty()) {
        return Tr("Highest rank");
    }
    // A shared boundary belongs to the lower rank: the next one begins a point above the top.
    const long long needed = static_cast<long long>(range.RangeMax) + 1 - points;
    // With a top of 1100, 1041 points need 1100 + 1 - 1041 = 60; scores beyond the top still show
    // 1.
    const long long shown = needed < 1 ? 1 : needed;
    return Fill(
        TrN("{points} point to {rank}", "{points} points to {rank}", static_cast<unsigned long>(shown)),
        {{"points", std::to_string(shown)}, {"rank", std::string(next)}});
}

} // namespace bf::RankNames
