#pragma once

#include "common/Boat.h"
#include "common/ProtocolFields.h"

#include <array>
#include <cstddef>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace bf {

// The fleet as "PLACE_SHIPS" and "SHIPS_PLACED" carry it: four ships of four fields each, size, X,
// Y and whether it lies horizontally ("2 0 0 True 3 0 1 True 4 0 2 True 5 0 3 True"). The codec
// reads and writes the fields only; whether the ships make a legal fleet is the reader's rule.
class FleetCodec {
public:
    static constexpr std::size_t ShipCount = 4;
    static constexpr std::size_t FieldCount = 4 * ShipCount;
    using Ships = std::array<Boat, ShipCount>;

    // The 16 fields, the ships in the order given, without the command word.
    static std::string Encode(std::span<const Boat> ships);

    // The ships of exactly 16 fields, in the order they stand; `fields` is any sequence of strings
    // or string views. Throws std::invalid_argument for another count, a malformed field or a size
    // outside 2 to 5.
    template <typename Fields> static Ships Decode(const Fields& fields) {
        if (fields.size() != FieldCount) {
            throw std::invalid_argument("a fleet has 16 fields, not " + std::to_string(fields.size()));
        }
        Ships ships;
        for (std::size_t i = 0; i < ShipCount; ++i) {
            ships[i] = ReadShip(fields[4 * i], fields[4 * i + 1], fields[4 * i + 2], fields[4 * i + 3]);
        }
        return ships;
    }

private:
    static Boat ReadShip(std::string_view size, std::string_view x, std::string_view y,
                         std::string_view horizontal);
};

} // namespace bf
