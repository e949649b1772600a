#pragma once

#include <string>
#include <string_view>

namespace bf {

class Log;

// Opens an address with the system's handler. Only http and https addresses are opened; anything
// else is refused with a log line.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;

    // Opens the address if it may be opened; returns whether it was handed to the system.
    bool Open(std::string_view url);

    // Whether an address is an http or https address without spaces or control characters.
    static bool IsOpenable(std::string_view url);

protected:
    explicit UrlOpener(Log& log) : log_(log) {}
    virtual bool Launch(const std::string& url) = 0;

private:
    Log& log_;
};

} // namespace bf
