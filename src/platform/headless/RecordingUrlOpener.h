#pragma once

#include "platform/UrlOpener.h"

#include <vector>

namespace bf {

// Keeps the addresses it was asked to open instead of starting a program.
class RecordingUrlOpener : public UrlOpener {
public:
    explicit RecordingUrlOpener(Log& log) : UrlOpener(log) {}
    std::vector<std::string> opened;

protected:
    bool Launch(const std::string& url) override {
        opened.push_back(url);
        return true;
    }
};

} // namespace bf
