#pragma once

namespace bf {

// The one set of text sizes every screen uses, in world units of the portrait screen 15.36 units
// wide (a 540-pixel-wide window draws one unit as 35.2 pixels). Small is the least any text is drawn
// at, a caption that shrinks to fit included: 17 pixels at 540 x 960, where figures stand 12 pixels
// high.
namespace TypeScale {

inline constexpr float Small = 0.48f;
inline constexpr float Body = 0.6f;
inline constexpr float Large = 0.8f;
inline constexpr float Title = 1.0f;
inline constexpr float Display = 1.2f;
inline constexpr float Hero = 1.4f;

// Every step, smallest first.
inline constexpr float Steps[] = {Small, Body, Large, Title, Display, Hero};

} // namespace TypeScale

} // namespace bf
