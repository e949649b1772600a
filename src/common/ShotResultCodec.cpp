/*
 * Writes a shot as eight space-separated fields in the order in which Decode reads them by index,
 * so a change to the order here must be made there too.
 */
#include "common/ShotResultCodec.h"

namespace bf {

std::string ShotResultCodec::Encode(const ShotResult& shot) {
    std::string text(ProtocolFields::BoolWord(shot.hitAnything));
    for (const int value : {shot.posX, shot.posY}) {
        text.append(" ").append(std::to_string(value));
    }
    text.append(" ").append(ProtocolFields::BoolWord(shot.revealShip));
    for (const int value : {shot.revealShipType, shot.revealShipX, shot.revealShipY}) {
        text.append(" ").append(std::to_string(value));
    }
    return text.append(" ").append(ProtocolFields::BoolWord(shot.isHorizontal));
}

} // namespace bf
