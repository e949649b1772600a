#pragma once

#include "platform/Component.h"

#include <string>

namespace bf {

// Stands for the operating system's advertising-tracking consent. On Android and on the desktop
// there is no such prompt and no advertising identifier.
class AppTrackingTransparency : public Component {
public:
    // Asks for tracking consent where the system has such a prompt; here it does nothing.
    void RequestPermission();

    // The advertising identifier; empty where the system gives none, as here.
    std::string GetIDFA() const;
};

} // namespace bf
