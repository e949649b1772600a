#pragma once

#include "platform/OnScreenKeyboard.h"
#include "platform/TextKeyboardSession.h"

#include <memory>
#include <string>

namespace bf {

// The desktop's keyboard in place of an on-screen one: opening it starts SDL's text input, typed
// text goes to the field opened last, Backspace removes the last character, and Enter (or Escape,
// or opening another field) finishes editing. Finishing leaves SDL's text input on where there is no
// on-screen keyboard (typed text also reaches screens without a field).
class SdlKeyboard : public OnScreenKeyboard {
public:
    class Session : public TextKeyboardSession {
    public:
        using TextKeyboardSession::TextKeyboardSession;

        void Type(const std::string& utf8);
        void Erase();
    };

    std::shared_ptr<KeyboardSession> Open(const KeyboardOptions& options) override;

    // Whether a field is being edited (keys then go to it rather than to the game).
    bool Editing() const;

    // Text typed (SDL_TEXTINPUT), in UTF-8.
    void Type(const std::string& utf8);
    // Backspace.
    void Erase();
    // Enter or Escape: the field is finished.
    void Finish();

private:
    std::shared_ptr<Session> current_;
};

} // namespace bf
