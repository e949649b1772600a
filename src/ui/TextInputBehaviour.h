#pragma once

#include "platform/Component.h"

#include <memory>
#include <string>

namespace bf {

class GameObject;
class KeyboardSession;
class TextDisplay;

// A text field edited through the platform's on-screen keyboard: pressing it opens the keyboard,
// the keyboard's text becomes the value, and the field shows the value (masked for passwords,
// clipped to its width) with a blinking caret. At most one field is edited at a time.
class TextInputBehaviour : public Component {
public:
    // How long the caret stays shown or hidden, at least, in seconds.
    static constexpr double CaretSeconds = 0.4;

    // Registers "activate" so that a GenericButton can press the field.
    TextInputBehaviour();

    // Shows the value.
    TextDisplay* textMesh = nullptr;
    // Optional; shown while the value is empty.
    GameObject* Placeholder = nullptr;
    // The value; other components read and set it directly.
    std::string Title;
    // Hint text passed to the on-screen keyboard.
    std::string Description;
    // Display width: at most MaxChars - 1 characters of the value are shown.
    int MaxChars = 10;
    // Show one "*" per character instead of the value.
    bool IsPassword = false;
    // Time of the last caret change, in seconds of the frame clock.
    double lastChange = 0;
    // Whether the caret "|" is shown.
    bool lastWithSymbol = false;

    // The open on-screen keyboard, or null.
    static std::shared_ptr<KeyboardSession> keyboard;
    // The field the keyboard is editing, or null.
    static TextInputBehaviour* lastSelected;

    // Starts editing this field with the on-screen keyboard.
    void activate();

    // Stops showing the caret on the field being edited and forgets it; the keyboard stays open.
    static void unselect();

    // Sets the value and redraws.
    void SetText(std::string text);

    // Redraws the display from the given text (callers pass the current Title).
    void applyText(const std::string& text);

    // Forgets the keyboard and the selection, so that each test starts as a fresh process.
    static void ResetForTests();

protected:
    // Redraws once.
    void OnFirstActivation() override;
    // Takes the keyboard's text as the value, showing it at once when it changed, and notices when
    // editing is finished.
    void Update() override;
    // Blinks the caret.
    void FixedUpdate() override;
    // A destroyed field is never left as the one being edited.
    void OnDestroyed() override;
};

} // namespace bf
