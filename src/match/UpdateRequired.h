#pragma once

#include "platform/Component.h"

#include <string>

namespace bf {

// The screen that sends the user to the store when the game server or the account service demands
// a newer client. The component sits on the screen's own section. Registers the button message
// "onUpdateClicked".
class UpdateRequired : public Component {
public:
    UpdateRequired();

    // The store address to open, set by Show.
    std::string updateUrl;

    // Remembers the address and shows this screen directly, outside the navigation history.
    void Show(const std::string& url);

    // Opens the remembered address with the system's handler (http and https addresses only).
    void onUpdateClicked();
};

} // namespace bf
