#include "ui/RankNames.h"

#include <array>

namespace bf::RankNames {
namespace {

constexpr std::array<std::string_view, 10> Names = {
    "Deckhand", "Seaman",     "Able Seaman", "Petty Officer", "Chief Petty Officer",
    "Ensign",   "Lieutenant", "Commander",   "Captain",       "Admiral",
};

} // namespace

std::string_view Of(int rankIndex) {
    if (rankIndex < 0 || rankIndex >= static_cast<int>(Names.size())) {
        return {};
    }
    return Names[static_cast<std::size_t>(rankIndex)];
}

std::string ProgressText(int points, const RankPointsRange& range) {
    const auto next = Of(range.RankIndex + 1);
    if (next.empty()) {
        return "Highest rank";
    }
    // A shared boundary belongs to the lower rank: the next one begins a point above the top.
    const long long needed = static_cast<long long>(range.RangeMax) + 1 - points;
    const long long shown = needed < 1 ? 1 : needed;
    return std::to_string(shown) + (shown == 1 ? " point to " : " points to ") + std::string(next);
}

} // namespace bf::RankNames
