#pragma once

#include "common/Boat.h"

#include <array>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>

namespace bfs {

// A player's fleet as the server holds it: exactly one ship of each size 2, 3, 4 and 5, in that
// order, lying wholly on the board without a shared cell.
class Fleet {
public:
    static constexpr int ShipCount = 4;
    static constexpr int CellCount = 2 + 3 + 4 + 5;

    // Reads the 16 fields of a "PLACE_SHIPS" line (size, X, Y, horizontal per ship, in any order of
    // sizes); nothing when a field is malformed, a size is missing or doubled, or the ships break
    // the board rules.
    static std::optional<Fleet> FromFields(std::span<const std::string_view> fields);

    // A random legal fleet.
    static Fleet Random(std::mt19937& random);

    // The ship of the given size (2 to 5).
    const bf::Boat& Ship(int size) const { return ships_[static_cast<std::size_t>(size - 2)]; }

    // The size of the ship covering (x, y), or 0 for open water.
    int SizeAt(int x, int y) const;

    // The fields in the layout of "PLACE_SHIPS", sizes 2 to 5: "2 0 0 True 3 ...".
    std::string Fields() const;

private:
    explicit Fleet(const std::array<bf::Boat, ShipCount>& ships);

    std::array<bf::Boat, ShipCount> ships_;
};

} // namespace bfs
