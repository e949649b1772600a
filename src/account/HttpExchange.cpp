/*
 * Holds the main thread's side of one request: it hands a transfer to HttpMulti and later turns
 * the outcome into a status, a body and an optional error. Transfer and exchange refer to each
 * other until Finish or the destructor breaks the link. A request refused in the constructor is
 * done at once and never gets a transfer.
 */
#include "account/HttpExchange.h"

#include "account/HttpMulti.h"

namespace bf {

HttpExchange::HttpExchange(std::string url, std::optional<std::string> postBody, const HttpOptions& options)
    : url_(std::move(url)) {
    auto& multi = HttpMulti::Shared();
    if (!multi.HasAsynchronousResolver()) {
        Fail("libcurl resolves host names synchronously; the request was not sent");
        return;
    }
    transfer_ = std::make_shared<HttpTransfer>(url_, std::move(postBody), options);
    // Set before Add, because Pump delivers through this pointer and passes over a transfer where
    // it is null.
    transfer_->exchange = this;
    multi.Add(transfer_);
}

// Without Abandon, the transfer would keep a pointer to a destroyed exchange. After Finish or a
// refusal transfer_ is null and nothing is left to give up.
HttpExchange::~HttpExchange() {
    if (transfer_) {
        HttpMulti::Shared().Abandon(transfer_);
    }
}

void HttpExchange::Fail(std::string description) {
    done_ = true;
    error_ = std::move(description);
}

void HttpExchange::Finish(HttpTransfer::Outcome& outcome) {
    // Pump still holds the transfer, so the outcome stays valid after this share is released.
    transfer_.reset();
    done_ = true;
    if (outcome.failed) {
        error_ = std::move(outcome.failure);
        return;
    }
    status_ = outcome.status;
    body_ = std::move(outcome.body);
    // An error status keeps the body as well as setting the error. A 404 without a reason phrase
    // becomes "404 Not Found"; an unlisted code ends after the blank.
    if (status_ >= 400) {
        const std::string reason = outcome.reason.empty() ? StandardReason(status_) : outcome.reason;
        error_ = std::to_string(status_) + " " + reason;
    }
}

std::string HttpExchange::StandardReason(long status) {
    switch (status) {
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 409:
        return "Conflict";
    case 410:
        return "Gone";
    case 413:
        return "Content Too Large";
    case 415:
        return "Unsupported Media Type";
    case 422:
        return "Unprocessable Content";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    default:
        return "";
    }
}

} // namespace bf
