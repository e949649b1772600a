#pragma once

#include "platform/Math.h"

#include <cstdint>

namespace bf {

// The game's colours, in one place: every screen builds with these, and scripts/make-art reads the
// opaque ones from this file to bake them into the images (keep each on one line, as
// "inline constexpr Colour Name = FromHex(0xrrggbb);"). A night sea with steel ships, warm amber for what can
// be pressed, vermilion for hits and foam white for misses.
namespace Palette {

// A colour from its 0xRRGGBB value and an opacity.
constexpr Colour FromHex(std::uint32_t rgb, float alpha = 1) {
    return {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
            static_cast<float>(rgb & 0xFF) / 255.0f, alpha};
}

// Screen backgrounds: the open sea at night.
inline constexpr Colour Sea = FromHex(0x0b2545);
// The water of the boards, lighter than the screen around them.
inline constexpr Colour Water = FromHex(0x134b70);
// A cell of the shooting grid that may still be shot: a faint square over the water.
inline constexpr Colour Cell = FromHex(0x8ecae6, 0.18f);
// Bars, rows, fields and frames that sit on a screen.
inline constexpr Colour Deck = FromHex(0x1b3a5c);
// Message boxes and the result frame, darker than the deck.
inline constexpr Colour Panel = FromHex(0x102a43);
// Buttons, the turn timer and highlights: what the player can press or should watch.
inline constexpr Colour Accent = FromHex(0xf2a541);
// A hit (the explosion marker is drawn in it).
inline constexpr Colour Hit = FromHex(0xe4572e);
// A miss (the splash marker is drawn in it).
inline constexpr Colour Miss = FromHex(0xe8f1f2);
// Text on screens and panels.
inline constexpr Colour Text = FromHex(0xf4f1de);
// Text on accent-coloured buttons and on the light text fields.
inline constexpr Colour TextOnAccent = FromHex(0x102a43);
// A field's hint while it is empty.
inline constexpr Colour Hint = FromHex(0xf4f1de, 0.55f);
// Hint text on a light field.
inline constexpr Colour HintOnField = FromHex(0x102a43, 0.5f);
// The shade behind a box, over the whole screen.
inline constexpr Colour Shade = FromHex(0x000000, 0.6f);
// The cover over the shooting grid while the opponent shoots.
inline constexpr Colour Blocker = FromHex(0x0b2545, 0.5f);
// The empty part of a bar.
inline constexpr Colour BarTrack = FromHex(0x000000, 0.45f);
// The remaining energy of a player.
inline constexpr Colour Energy = FromHex(0x3bb273);
// The light text fields.
inline constexpr Colour Field = FromHex(0xe8f1f2);
// The user's chat bubbles and the opponent's.
inline constexpr Colour MyBubble = FromHex(0x2a9d8f);
inline constexpr Colour OpponentBubble = FromHex(0x33557a);
// An image drawn in its own colours (no tint).
// The keyboard focus ring: bright cyan, which stands out from the amber buttons it surrounds, the
// night sea and the water alike.
inline constexpr Colour Focus = FromHex(0x5ef2ff);

inline constexpr Colour Untinted = FromHex(0xffffff);

} // namespace Palette

} // namespace bf
