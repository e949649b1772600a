/*
 * Each opened session is shared with the caller and kept in sessions_.
 */
#include "platform/headless/ScriptedKeyboard.h"

namespace bf {

std::shared_ptr<KeyboardSession> ScriptedKeyboard::Open(const KeyboardOptions& options) {
    sessions_.push_back(std::make_shared<Session>(options));
    return sessions_.back();
}

} // namespace bf
