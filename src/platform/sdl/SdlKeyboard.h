#pragma once

#include "platform/OnScreenKeyboard.h"

#include <memory>
#include <string>

namespace bf {

// The desktop's keyboard in place of an on-screen one: opening it starts SDL's text input, typed
// text goes to the field opened last, Backspace removes the last character, and Enter (or Escape,
// or opening another field) finishes editing.
class SdlKeyboard : public OnScreenKeyboard {
public:
    class Session : public KeyboardSession {
    public:
        explicit Session(KeyboardOptions options) : options_(std::move(options)), text_(options_.text) {}
        std::string Text() const override { return text_; }
        bool Done() const override { return done_; }
        const KeyboardOptions& Options() const override { return options_; }

        void Type(const std::string& utf8);
        void Erase();
        void Finish() { done_ = true; }

    private:
        KeyboardOptions options_;
        std::string text_;
        bool done_ = false;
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
