#pragma once

#include "common/ProtocolFields.h"

#include <cstddef>
#include <stdexcept>
#include <string>

namespace bf {

// One shot as "MY_SHOT_RESULT" and "OPPONENT_SHOT_RESULT" report it.
struct ShotResult {
    bool hitAnything = false;
    int posX = 0;
    int posY = 0;
    bool revealShip = false; // the shot sank a ship, described by the four fields below
    int revealShipType = 0;  // its size; 0 when nothing sank
    int revealShipX = 0;
    int revealShipY = 0;
    bool isHorizontal = false;

    friend bool operator==(const ShotResult&, const ShotResult&) = default;
};

// The eight fields of a shot result: hit, X, Y, sunk, then the sunk ship's size, X, Y and direction
// ("True 1 0 True 2 0 0 True"; a shot that sank nothing carries "0 0 0 False" after its "False").
class ShotResultCodec {
public:
    static constexpr std::size_t FieldCount = 8;

    // The eight fields, without the command word.
    static std::string Encode(const ShotResult& shot);

    // The shot of the first eight fields; `fields` is any sequence of strings or string views. Fields
    // after the eighth are ignored, so that a later server may add some. Throws
    // std::invalid_argument for fewer fields or a malformed one.
    template <typename Fields> static ShotResult Decode(const Fields& fields) {
        if (fields.size() < FieldCount) {
            throw std::invalid_argument("a shot result has 8 fields, not " + std::to_string(fields.size()));
        }
        return {ProtocolFields::ParseBool(fields[0]), ProtocolFields::ParseInt(fields[1]),
                ProtocolFields::ParseInt(fields[2]),  ProtocolFields::ParseBool(fields[3]),
                ProtocolFields::ParseInt(fields[4]),  ProtocolFields::ParseInt(fields[5]),
                ProtocolFields::ParseInt(fields[6]),  ProtocolFields::ParseBool(fields[7])};
    }
};

} // namespace bf
