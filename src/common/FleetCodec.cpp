/*
 * Writes ships as space-separated fields and turns four fields back into one ship. The header's
 * Decode calls ReadShip for each group of four, so one refused size ends the whole decode.
 */
#include "common/FleetCodec.h"

namespace bf {

std::string FleetCodec::Encode(std::span<const Boat> ships) {
    std::string text;
    for (const auto& ship : ships) {
        if (!text.empty()) {
            text += ' ';
        }
        text.append(std::to_string(ship.Size))
            .append(" ")
            .append(std::to_string(ship.X))
            .append(" ")
            .append(std::to_string(ship.Y))
            .append(" ")
            .append(ProtocolFields::BoolWord(ship.IsHorizontal));
    }
    return text;
}

Boat FleetCodec::ReadShip(std::string_view size, std::string_view x, std::string_view y,
                          std::string_view horizontal) {
    // The text puts the size first but Boat takes it third: "3 0 1 True" becomes X 0, Y 1, Size 3.
    Boat ship(ProtocolFields::ParseInt(x), ProtocolFields::ParseInt(y), ProtocolFields::ParseInt(size),
              ProtocolFields::ParseBool(horizontal));
    if (ship.Size < 2 || ship.Size > 5) {
        throw std::invalid_argument("no ship has size " + std::to_string(ship.Size));
    }
    return ship;
}

} // namespace bf
