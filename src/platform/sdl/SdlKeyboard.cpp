#include "platform/sdl/SdlKeyboard.h"

#include "common/Utf8.h"

#include <SDL.h>

namespace bf {

void SdlKeyboard::Session::Type(const std::string& utf8) {
    if (done_) {
        return;
    }
    // Typed text is one character per event in practice, but an input method may send more; each
    // character counts against the limit.
    std::size_t start = 0;
    while (start < utf8.size()) {
        std::size_t end = start + 1;
        while (end < utf8.size() && Utf8::IsContinuationByte(utf8[end])) {
            ++end;
        }
        if (options_.characterLimit > 0 &&
            Utf8::CharacterCount(text_) >= static_cast<std::size_t>(options_.characterLimit)) {
            return;
        }
        text_.append(utf8, start, end - start);
        start = end;
    }
}

void SdlKeyboard::Session::Erase() {
    if (done_ || text_.empty()) {
        return;
    }
    std::size_t last = text_.size() - 1;
    while (last > 0 && Utf8::IsContinuationByte(text_[last])) {
        --last;
    }
    text_.erase(last);
}

std::shared_ptr<KeyboardSession> SdlKeyboard::Open(const KeyboardOptions& options) {
    if (current_) {
        current_->Finish();
    }
    current_ = std::make_shared<Session>(options);
    SDL_StartTextInput();
    return current_;
}

bool SdlKeyboard::Editing() const {
    // A field that was closed without finishing (its screen went away) no longer holds the session.
    return current_ && !current_->Done() && current_.use_count() > 1;
}

void SdlKeyboard::Type(const std::string& utf8) {
    if (Editing()) {
        current_->Type(utf8);
    }
}

void SdlKeyboard::Erase() {
    if (Editing()) {
        current_->Erase();
    }
}

void SdlKeyboard::Finish() {
    if (current_) {
        current_->Finish();
        current_.reset();
    }
    // On a desktop typed text keeps coming, as SDL has it from the start, so a screen without a
    // field (the start screen, where an invite link may be typed) still receives it; only an
    // on-screen keyboard is put away.
    if (SDL_HasScreenKeyboardSupport() == SDL_TRUE) {
        SDL_StopTextInput();
    }
}

} // namespace bf
