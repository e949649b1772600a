#include "ui/TextInputBehaviour.h"

#include "common/Utf8.h"
#include "platform/Displays.h"
#include "platform/FrameClock.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/OnScreenKeyboard.h"
#include "platform/Platform.h"

#include <algorithm>

namespace bf {

std::shared_ptr<KeyboardSession> TextInputBehaviour::keyboard;
TextInputBehaviour* TextInputBehaviour::lastSelected = nullptr;

namespace {

// Texts are UTF-8; a character is a code point, so clipping never cuts a character in two.
std::string LastCharacters(const std::string& text, std::size_t count) {
    // Walks back from the end and counts lead bytes only: for "café" and a count of 2 it passes
    // both bytes of "é", then stops at "f".
    std::size_t start = text.size();
    for (std::size_t kept = 0; start > 0 && kept < count;) {
        --start;
        if (!Utf8::IsContinuationByte(text[start])) {
            ++kept;
        }
    }
    return text.substr(start);
}

} // namespace

TextInputBehaviour::TextInputBehaviour() {
    OnMessage("activate", [this] { activate(); });
}

void TextInputBehaviour::ResetForTests() {
    keyboard.reset();
    lastSelected = nullptr;
}

void TextInputBehaviour::OnFirstActivation() {
    applyText(Title);
}

void TextInputBehaviour::applyText(const std::string& text) {
    // The length comes from Title, not from the argument, so the two must agree for masking and
    // clipping to be right.
    const std::size_t length = Utf8::CharacterCount(Title);
    std::string shown = IsPassword ? std::string(length, '*') : text;
    // With MaxChars 10, nine characters are shown whole and ten are cut to the last nine. The
    // caret is added after clipping, so it is never cut off.
    if (length >= static_cast<std::size_t>(std::max(MaxChars, 0))) {
        shown = LastCharacters(shown, static_cast<std::size_t>(std::max(MaxChars - 1, 0)));
    }
    if (lastWithSymbol) {
        shown += "|";
    }
    if (textMesh != nullptr) {
        textMesh->SetText(std::move(shown));
    }
    SetShown(Placeholder, Title.empty());
}

void TextInputBehaviour::SetText(std::string text) {
    Title = std::move(text);
    applyText(Title);
}

void TextInputBehaviour::activate() {
    GetLog().Write("activated");
    // Must come before lastSelected changes, or the previous field would keep its caret on screen.
    unselect();
    lastSelected = this;
    lastChange = Now();
    KeyboardOptions options;
    options.text = Title;
    options.hint = Description;
    options.secure = IsPassword;
    options.autocorrection = false;
    options.multiline = false;
    options.alert = false;
    options.characterLimit = 0;
    keyboard = GetPlatform().keyboard.Open(options);
}

void TextInputBehaviour::unselect() {
    if (lastSelected == nullptr) {
        return;
    }
    TextInputBehaviour* field = lastSelected;
    field->lastWithSymbol = false;
    field->applyText(field->Title);
    lastSelected = nullptr;
}

void TextInputBehaviour::Update() {
    if (lastSelected != this || !keyboard) {
        return;
    }
    // What was typed is shown in the frame it arrives, not at the caret's next blink (up to 0.4 s
    // later, and while typing fast only the part typed by then).
    if (keyboard->Text() != Title) {
        Title = keyboard->Text();
        applyText(Title);
    }
    if (keyboard->Done()) {
        keyboard.reset();
        lastSelected = nullptr;
        GetLog().Write("keyboard != null && keyboard.done");
        lastWithSymbol = false;
        applyText(Title);
    }
}

void TextInputBehaviour::FixedUpdate() {
    if (lastSelected != this) {
        return;
    }
    // Whole microseconds, so that 0.4 s after a change counts as 0.4 s and not a hair less.
    if (FrameClock::ToMicros(Now() - lastChange) < FrameClock::ToMicros(CaretSeconds)) {
        return;
    }
    lastWithSymbol = !lastWithSymbol;
    lastChange = Now();
    applyText(Title);
}

void TextInputBehaviour::OnDestroyed() {
    // Only the field being edited may drop the shared session; destroying another one leaves the
    // editing undisturbed.
    if (lastSelected == this) {
        lastSelected = nullptr;
        keyboard.reset();
    }
}

} // namespace bf
