#pragma once

#include "platform/GameObject.h"
#include "platform/Math.h"
#include "ui/Palette.h"

#include <string>

namespace bf {

class GenericButton;
class TextDisplay;
class TextInputBehaviour;

// Small builders for the look every screen shares: sections, panels, labels, icons and buttons, in
// the colours of the Palette. Positions are world units on a portrait screen 15.36 units wide,
// centred on the camera.
namespace SceneKit {

// The visible width of the scene in world units.
inline constexpr float ScreenWidth = 15.36f;
// The size of backgrounds and shades that cover the whole view: the width, and taller than any
// portrait screen this wide.
inline constexpr Vector2 FullScreen{ScreenWidth, 40};
// The draw order of a screen's background, below everything else on it.
inline constexpr int BackgroundOrder = -100;

// The palette's colours under the names the builders use.
inline constexpr Colour Sea = Palette::Sea;
inline constexpr Colour Deck = Palette::Deck;
inline constexpr Colour Accent = Palette::Accent;
inline constexpr Colour Ink = Palette::Text;
inline constexpr Colour Shade = Palette::Shade;
inline constexpr Colour Hint = Palette::Hint;

// A screen section: an empty object shown or hidden as a whole.
GameObject& Section(GameObject& parent, const std::string& name, bool visible);

// A screen: a section with a background over the whole view behind everything in it.
GameObject& Screen(GameObject& parent, const std::string& name, bool visible, Colour background = Sea);

// A plain rectangle drawn at an order.
GameObject& Panel(GameObject& parent, const std::string& name, Vector3 position, Vector2 size, Colour colour,
                  int drawOrder);

// A plain rectangle with a hit shape of its size: a touch on it goes to its own buttons, and to
// nothing below it.
GameObject& HitPanel(GameObject& parent, const std::string& name, Vector3 position, Vector2 size,
                     Colour colour, int drawOrder);

// An image from assets/images drawn in its own colours.
GameObject& Icon(GameObject& parent, const std::string& name, Vector3 position, Vector2 size,
                 const std::string& image, int drawOrder);

// A text element.
TextDisplay& Label(GameObject& parent, const std::string& name, Vector3 position, const std::string& text,
                   float fontSize = 0.6f, int drawOrder = 10, float wrapWidth = 0);

// Makes an object with a hit shape pressable: its GenericButton sends a message to a target (the
// object itself for a widget that handles its own press).
GenericButton& Pressable(GameObject& object, GameObject& target, const std::string& message);

// A pressable rectangle with a caption whose GenericButton sends a message to a target.
GenericButton& Button(GameObject& parent, const std::string& name, Vector3 position, Vector2 size,
                      const std::string& caption, GameObject& target, const std::string& message,
                      int drawOrder = 20);

// A pressable accent-coloured button showing an icon instead of a caption.
GenericButton& IconButton(GameObject& parent, const std::string& name, Vector3 position, Vector2 size,
                          const std::string& image, GameObject& target, const std::string& message,
                          int drawOrder = 20);

// Draws a button whose action cannot be undone (delete, give up) in the hit colour.
void MarkDestructive(GenericButton& button);
// A modal: a hidden object with a shade over the whole view whose hit shape takes every touch
// below it, one frame in the middle and a text at the top of the frame. Every box of the client has
// this frame; the box's own parts are drawn from `drawOrder` up (shade, frame, text, buttons). The
// frame stands `frameY` above the middle of the view (below it when negative), so that a box about
// one field can stand by that field without covering it.
inline constexpr Vector2 ModalFrame{12, 6};
GameObject& Modal(GameObject& parent, const std::string& name, const std::string& text, int drawOrder,
                  float frameY = 0);

// A button on a modal's frame, `x` across from the middle, drawn above the modal's text.
GenericButton& ModalButton(GameObject& modal, const std::string& name, float x, const std::string& caption,
                           GameObject& target, const std::string& message, int drawOrder);

// A modal and its one OK button.
struct MessageBox {
    GameObject& box;
    GenericButton& ok;
};
// A modal with a text and an OK button that sends a message to a target.
MessageBox OkBox(GameObject& parent, const std::string& name, const std::string& text, GameObject& target,
                 const std::string& message, int drawOrder, float frameY = 0);

// Where a modal's frame stands so that its top edge is just below a field centred at `fieldY` of
// height `fieldHeight`.
float FrameYBelow(float fieldY, float fieldHeight);

// A wait indicator: a hidden shade with a hit shape and a text in its middle, over the whole view
// unless given a smaller area, keeping touches off what it covers while a request runs.
GameObject& WaitPopup(GameObject& parent, const std::string& name, const std::string& text, int drawOrder,
                      Vector3 centre = {0, 0, 0}, Vector2 size = FullScreen);

// A text field edited through the on-screen keyboard: a pressable panel that sends "activate" to
// itself, with its text and a placeholder showing the hint while the value is empty.
TextInputBehaviour& TextField(GameObject& parent, const std::string& name, Vector3 position, Vector2 size,
                              const std::string& hint, bool password, int drawOrder, int maxChars = 24);

} // namespace SceneKit

} // namespace bf
