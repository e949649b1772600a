#pragma once

#include "platform/OnScreenKeyboard.h"
#include "platform/TextKeyboardSession.h"

#include <vector>

namespace bf {

// An on-screen keyboard driven by the test: it types into the last opened keyboard and finishes it.
class ScriptedKeyboard : public OnScreenKeyboard {
public:
    class Session : public TextKeyboardSession {
    public:
        using TextKeyboardSession::TextKeyboardSession;

        void SetText(std::string text) { text_ = std::move(text); }
    };

    std::shared_ptr<KeyboardSession> Open(const KeyboardOptions& options) override;

    // The keyboard opened last, or null.
    Session* Last() const { return sessions_.empty() ? nullptr : sessions_.back().get(); }
    int OpenCount() const { return static_cast<int>(sessions_.size()); }

private:
    std::vector<std::shared_ptr<Session>> sessions_;
};

} // namespace bf
