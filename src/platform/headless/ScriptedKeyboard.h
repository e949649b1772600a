#pragma once

#include "platform/OnScreenKeyboard.h"

#include <vector>

namespace bf {

// An on-screen keyboard driven by the test: it types into the last opened keyboard and finishes it.
class ScriptedKeyboard : public OnScreenKeyboard {
public:
    class Session : public KeyboardSession {
    public:
        explicit Session(KeyboardOptions options) : options_(std::move(options)), text_(options_.text) {}
        std::string Text() const override { return text_; }
        bool Done() const override { return done_; }
        const KeyboardOptions& Options() const override { return options_; }

        void SetText(std::string text) { text_ = std::move(text); }
        void Finish() { done_ = true; }

    private:
        KeyboardOptions options_;
        std::string text_;
        bool done_ = false;
    };

    std::shared_ptr<KeyboardSession> Open(const KeyboardOptions& options) override;

    // The keyboard opened last, or null.
    Session* Last() const { return sessions_.empty() ? nullptr : sessions_.back().get(); }
    int OpenCount() const { return static_cast<int>(sessions_.size()); }

private:
    std::vector<std::shared_ptr<Session>> sessions_;
};

} // namespace bf
