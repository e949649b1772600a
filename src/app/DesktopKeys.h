#pragma once

#include "platform/Keys.h"

namespace bf {

// Keys of the desktop program that no screen handles itself: Escape goes back a screen, as a
// phone's back button does.
namespace DesktopKeys {

// Acts on one key event that no edited field took.
void Handle(const KeyEvent& key);

} // namespace DesktopKeys

} // namespace bf
