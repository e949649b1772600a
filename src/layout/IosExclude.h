#pragma once

#include "platform/Component.h"

namespace bf {

// Marks an object to be left out of the iOS build; on Android and the desktop it stays as it is.
class IosExclude : public Component {};

} // namespace bf
