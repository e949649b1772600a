#pragma once

#include "platform/UrlOpener.h"

namespace bf {

// Opens addresses with xdg-open, started directly (no shell) with the address as its one argument.
// Open returns as soon as the handler has started; it is reaped in the background.
class SystemUrlOpener : public UrlOpener {
public:
    explicit SystemUrlOpener(Log& log) : UrlOpener(log) {}

protected:
    bool Launch(const std::string& url) override;
};

} // namespace bf
