#pragma once

#include <memory>
#include <string>

namespace bf {

// How an on-screen keyboard is opened.
struct KeyboardOptions {
    std::string text;
    std::string hint;
    bool secure = false;
    bool autocorrection = false;
    bool multiline = false;
    bool alert = false;
    int characterLimit = 0;
};

// One open keyboard: the text typed so far and whether editing is finished.
class KeyboardSession {
public:
    virtual ~KeyboardSession() = default;
    virtual std::string Text() const = 0;
    virtual bool Done() const = 0;
    virtual const KeyboardOptions& Options() const = 0;
};

// The platform's on-screen keyboard (on a desktop: text typed into the window).
class OnScreenKeyboard {
public:
    virtual ~OnScreenKeyboard() = default;
    virtual std::shared_ptr<KeyboardSession> Open(const KeyboardOptions& options) = 0;
};

} // namespace bf
