#pragma once

#include "account/HttpOptions.h"
#include "account/HttpTransfer.h"

#include <memory>
#include <optional>
#include <string>

namespace bf {

// One HTTPS exchange carried out by the process's shared transfer engine (HttpMulti) on its network
// thread. It starts in its constructor and completes during a later HttpMulti::Pump() on the main
// thread; destroying it earlier abandons it.
class HttpExchange {
public:
    // Starts a POST of the body (or a GET when there is none) to the address. Only https addresses
    // are fetched; certificates are always verified.
    HttpExchange(std::string url, std::optional<std::string> postBody, const HttpOptions& options);
    ~HttpExchange();
    HttpExchange(const HttpExchange&) = delete;
    HttpExchange& operator=(const HttpExchange&) = delete;

    // Whether the exchange has ended, with a reply or with a failure.
    bool Done() const { return done_; }

    // The reply body; empty until done.
    const std::string& Body() const { return body_; }

    // The HTTP status of the reply; 0 when none arrived.
    long Status() const { return status_; }

    // The description of a failure once done: the transport's text, or the status code, one blank
    // and the reason phrase for a status of 400 or more; absent on success.
    const std::optional<std::string>& Error() const { return error_; }

    // The address of the exchange.
    const std::string& Url() const { return url_; }

    // Called by HttpMulti on the main thread when the transfer has ended.
    void Finish(HttpTransfer::Outcome& outcome);

    // The standard reason phrase of a status code, for replies that carry none (HTTP/2); empty
    // when unknown.
    static std::string StandardReason(long status);

private:
    void Fail(std::string description);

    std::string url_;
    std::shared_ptr<HttpTransfer> transfer_; // while under way
    bool done_ = false;
    long status_ = 0;
    std::string body_;
    std::optional<std::string> error_;
};

} // namespace bf
