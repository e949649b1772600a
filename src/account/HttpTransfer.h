#pragma once

#include "account/HttpOptions.h"

#include <optional>
#include <string>
#include <vector>

namespace bf {

class HttpExchange;

// The part of one HTTPS exchange that the network thread carries out. The main thread fills in the
// request before handing it over and reads the outcome only after it has been handed back, so the
// two threads never use its fields at the same time.
class HttpTransfer {
public:
    HttpTransfer(std::string url, std::optional<std::string> postBody, HttpOptions options);
    ~HttpTransfer();
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;

    // Network thread: makes the easy handle, joined to the shared cache. Returns it, or null with
    // the failure recorded.
    void* Begin(void* share);

    // Network thread: records the outcome once libcurl reports the transfer ended, and lets go of
    // the easy handle (the caller has taken it out of the multi handle).
    void End(int resultCode);

    // Network thread: ends the transfer with a failure of its own (libcurl refused to take it).
    void Fail(std::string description);

    // Network thread: lets go of the easy handle of a transfer given up before it ended (the caller
    // has taken it out of the multi handle).
    void Drop();

    // Main thread only: the exchange waiting for this transfer; null once it was abandoned.
    HttpExchange* exchange = nullptr;

    // The outcome, valid once handed back to the main thread.
    struct Outcome {
        bool failed = false;
        std::string failure; // libcurl's text when failed
        long status = 0;
        std::string reason; // the reason phrase of the final status line, as received
        std::string body;
    };
    Outcome& Result() { return outcome_; }

private:
    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self);

    std::string url_;
    std::optional<std::string> postBody_;
    HttpOptions options_;
    void* easy_ = nullptr;
    void* headers_ = nullptr;
    std::vector<char> errorBuffer_;
    bool replyTooLarge_ = false; // the body passed options_.maxReplyBytes and was cut off
    Outcome outcome_;
};

} // namespace bf
