/*
 * Builds fleets from a player's fields or at random, and answers which ship lies on a square. Both
 * builders store ships by size, smallest first, and pass them through the same placement check
 * before a Fleet exists.
 */
#include "server/game/Fleet.h"

#include "common/FleetCodec.h"
#include "common/GameValidator.h"

#include <stdexcept>

namespace bfs {

Fleet::Fleet(const std::array<bf::Boat, ShipCount>& ships) : ships_(ships) {}

std::optional<Fleet> Fleet::FromFields(std::span<const std::string_view> fields) {
    bf::FleetCodec::Ships read;
    try {
        read = bf::FleetCodec::Decode(fields);
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
    // Held in the order of sizes, each size once.
    std::array<bf::Boat, ShipCount> ships{};
    std::array<bool, ShipCount> seen{};
    for (const auto& ship : read) {
        // Sizes 2 to 5 map to slots 0 to 3, so the order of the fields does not matter and a
        // repeated size shows up as a taken slot.
        const auto slot = static_cast<std::size_t>(ship.Size - 2);
        if (seen[slot]) {
            return std::nullopt;
        }
        seen[slot] = true;
        ships[slot] = ship;
    }
    if (!bf::GameValidator::ValidateBoatPlacement(std::span<const bf::Boat>(ships))) {
        return std::nullopt;
    }
    return Fleet(ships);
}

Fleet Fleet::Random(std::mt19937& random) {
    // Lays the ships largest first, each at a uniformly drawn spot until it fits; a 10 x 10 board
    // always has room for the rest, so the loop ends quickly.
    std::array<bf::Boat, ShipCount> ships{};
    std::uniform_int_distribution<int> coordinate(0, 9);
    std::bernoulli_distribution horizontal(0.5);
    for (int size = 5; size >= 2; --size) {
        // The slots above this size are already filled: none for size 5, those of 4 and 5 for size
        // 3.
        std::span<const bf::Boat> laid(ships.begin() + (size - 2) + 1, ships.end());
        while (true) {
            // The order of the three draws matters for repeatability: swapping them gives another
            // fleet from the same seed.
            const bool isHorizontal = horizontal(random);
            const int x = coordinate(random);
            const int y = coordinate(random);
            std::array<bf::Boat, ShipCount> trial{};
            std::copy(laid.begin(), laid.end(), trial.begin());
            trial[laid.size()] = bf::Boat(x, y, size, isHorizontal);
            if (bf::GameValidator::ValidateBoatPlacement(
                    std::span<const bf::Boat>(trial.data(), laid.size() + 1))) {
                ships[static_cast<std::size_t>(size - 2)] = trial[laid.size()];
                break;
            }
        }
    }
    return Fleet(ships);
}

int Fleet::SizeAt(int x, int y) const {
    for (const auto& ship : ships_) {
        // Distance from the ship's first square. A horizontal ship of size 4 at X 3 covers x 3 to
        // 6; x 7 gives 4 and misses, x 2 gives -1.
        const int along = ship.IsHorizontal ? x - ship.X : y - ship.Y;
        const bool onLine = ship.IsHorizontal ? y == ship.Y : x == ship.X;
        if (onLine && along >= 0 && along < ship.Size) {
            return ship.Size;
        }
    }
    return 0;
}

std::string Fleet::Fields() const {
    return bf::FleetCodec::Encode(ships_);
}

} // namespace bfs
