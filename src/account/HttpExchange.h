#pragma once

#include "account/HttpOptions.h"

#include <optional>
#include <string>
#include <vector>

namespace bf {

// One HTTPS exchange carried out by the process's shared transfer engine (HttpMulti). It starts in
// its constructor and completes during a later HttpMulti::Pump(); destroying it earlier abandons it.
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

    // The reply body received so far.
    const std::string& Body() const { return body_; }

    // The HTTP status of the reply; 0 when none arrived.
    long Status() const { return status_; }

    // The description of a failure once done: the transport's text, or the status code, one blank
    // and the reason phrase for a status of 400 or more; absent on success.
    const std::optional<std::string>& Error() const { return error_; }

    // The address of the exchange.
    const std::string& Url() const { return url_; }

    // Called by HttpMulti when the transfer has ended with libcurl's result code.
    void Finish(int resultCode);

    // The standard reason phrase of a status code, for replies that carry none (HTTP/2); empty
    // when unknown.
    static std::string StandardReason(long status);

private:
    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self);
    void Fail(std::string description);

    std::string url_;
    std::optional<std::string> postBody_;
    void* easy_ = nullptr;
    void* headers_ = nullptr;
    bool attached_ = false;
    bool done_ = false;
    long status_ = 0;
    std::string reason_;
    std::string body_;
    std::optional<std::string> error_;
    std::vector<char> errorBuffer_;
};

} // namespace bf
