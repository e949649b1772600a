#pragma once

#include "platform/OnScreenKeyboard.h"

#include <string>
#include <utility>

namespace bf {

// A keyboard session that holds its text in memory, starting from the options' text, until it is
// finished: what the desktop's typed-text keyboard and the tests' scripted one share.
class TextKeyboardSession : public KeyboardSession {
public:
    explicit TextKeyboardSession(KeyboardOptions options)
        : options_(std::move(options)), text_(options_.text) {}
    std::string Text() const override { return text_; }
    bool Done() const override { return done_; }
    const KeyboardOptions& Options() const override { return options_; }

    void Finish() { done_ = true; }

protected:
    KeyboardOptions options_;
    std::string text_;
    bool done_ = false;
};

} // namespace bf
