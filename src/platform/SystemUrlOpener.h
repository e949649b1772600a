#pragma once

#include "platform/UrlOpener.h"

namespace bf {

// Opens addresses with xdg-open, started directly (no shell) with the address as its one argument.
class SystemUrlOpener : public UrlOpener {
public:
    explicit SystemUrlOpener(Log& log) : UrlOpener(log) {}

protected:
    bool Launch(const std::string& url) override;
};

} // namespace bf
