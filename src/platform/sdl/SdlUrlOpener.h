#pragma once

#include "platform/UrlOpener.h"

namespace bf {

// Opens addresses through SDL_OpenURL, which hands them to the desktop's handler (xdg-open on Linux)
// in a process of its own and returns without waiting for it.
class SdlUrlOpener : public UrlOpener {
public:
    explicit SdlUrlOpener(Log& log) : UrlOpener(log) {}

protected:
    bool Launch(const std::string& url) override;
};

} // namespace bf
