#include "account/HttpExchange.h"

#include "account/HttpMulti.h"

#include <curl/curl.h>

#include <cctype>

namespace bf {

namespace {

CURL* Easy(void* handle) {
    return static_cast<CURL*>(handle);
}

} // namespace

HttpExchange::HttpExchange(std::string url, std::optional<std::string> postBody, const HttpOptions& options)
    : url_(std::move(url)), postBody_(std::move(postBody)), errorBuffer_(CURL_ERROR_SIZE + 1, '\0') {
    auto& multi = HttpMulti::Shared();
    if (!multi.HasAsynchronousResolver()) {
        Fail("libcurl resolves host names synchronously; the request was not sent");
        return;
    }
    CURL* easy = curl_easy_init();
    if (easy == nullptr) {
        Fail("libcurl could not start a transfer");
        return;
    }
    easy_ = easy;
    curl_easy_setopt(easy, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options.caBundle.empty()) {
        curl_easy_setopt(easy, CURLOPT_CAINFO, options.caBundle.c_str());
    }
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMillis);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, options.totalTimeoutMillis);
    curl_easy_setopt(easy, CURLOPT_SHARE, multi.Share());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer_.data());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpExchange::OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpExchange::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    if (postBody_) {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(postBody_->size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, postBody_->data());
        // Without this, a large form waits for a "100 Continue" that a plain server never sends.
        headers_ = curl_slist_append(nullptr, "Expect:");
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(headers_));
    } else {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }
    attached_ = true;
    if (!multi.Add(*this, easy_)) {
        attached_ = false;
        Fail("libcurl could not start a transfer");
    }
}

HttpExchange::~HttpExchange() {
    if (attached_) {
        HttpMulti::Shared().Remove(easy_);
    }
    if (easy_ != nullptr) {
        curl_easy_cleanup(Easy(easy_));
    }
    curl_slist_free_all(static_cast<curl_slist*>(headers_));
}

void HttpExchange::Fail(std::string description) {
    done_ = true;
    error_ = std::move(description);
}

void HttpExchange::Finish(int resultCode) {
    if (attached_) {
        HttpMulti::Shared().Remove(easy_);
        attached_ = false;
    }
    done_ = true;
    if (resultCode != CURLE_OK) {
        const std::string detail = errorBuffer_.data();
        error_ = detail.empty() ? curl_easy_strerror(static_cast<CURLcode>(resultCode)) : detail;
        body_.clear();
        status_ = 0;
        return;
    }
    curl_easy_getinfo(Easy(easy_), CURLINFO_RESPONSE_CODE, &status_);
    if (status_ >= 400) {
        const std::string reason = reason_.empty() ? StandardReason(status_) : reason_;
        error_ = std::to_string(status_) + " " + reason;
    }
}

std::size_t HttpExchange::OnBody(char* data, std::size_t size, std::size_t count, void* self) {
    static_cast<HttpExchange*>(self)->body_.append(data, size * count);
    return size * count;
}

std::size_t HttpExchange::OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
    auto& exchange = *static_cast<HttpExchange*>(self);
    const std::string_view line(data, size * count);
    // A status line ("HTTP/1.1 404 Not Found") starts each reply; the last one is the final reply's.
    if (line.starts_with("HTTP/")) {
        exchange.reason_.clear();
        const auto firstBlank = line.find(' ');
        const auto secondBlank =
            firstBlank == std::string_view::npos ? firstBlank : line.find(' ', firstBlank + 1);
        if (secondBlank != std::string_view::npos) {
            auto reason = line.substr(secondBlank + 1);
            while (!reason.empty() &&
                   (reason.back() == '\r' || reason.back() == '\n' || reason.back() == ' ')) {
                reason.remove_suffix(1);
            }
            exchange.reason_ = std::string(reason);
        }
    }
    return size * count;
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
