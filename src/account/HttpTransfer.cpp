/*
 * Carries one HTTPS request through a libcurl easy handle. Begin configures the handle and returns
 * it to be driven; meanwhile OnHeader and OnBody gather the reply in outcome_, and End settles
 * that outcome from libcurl's result code and frees the handle. The handle holds pointers to this
 * object and its strings, so the object must neither move nor die while a transfer runs.
 */
#include "account/HttpTransfer.h"

#include "account/CurlLibrary.h"

namespace bf {

namespace {

CURL* Easy(void* handle) {
    return static_cast<CURL*>(handle);
}

} // namespace

// The zero-filled buffer reads as an empty text when libcurl writes no detail, which End relies
// on.
HttpTransfer::HttpTransfer(std::string url, std::optional<std::string> postBody, HttpOptions options)
    : url_(std::move(url)), postBody_(std::move(postBody)), options_(std::move(options)),
      errorBuffer_(CURL_ERROR_SIZE + 1, '\0') {}

HttpTransfer::~HttpTransfer() {
    Drop();
}

// Clearing both pointers makes repeated calls harmless: End and Fail drop early, and the
// destructor calls again. The handle goes first because it still refers to the header list.
void HttpTransfer::Drop() {
    if (easy_ != nullptr) {
        Curl().easy_cleanup(Easy(easy_));
        easy_ = nullptr;
    }
    if (headers_ != nullptr) {
        Curl().slist_free_all(static_cast<curl_slist*>(headers_));
        headers_ = nullptr;
    }
}

// On null, the outcome already holds the failure and there is nothing to drive.
void* HttpTransfer::Begin(void* share) {
    CURL* easy = Curl().easy_init();
    if (easy == nullptr) {
        Fail("libcurl could not start a transfer");
        return nullptr;
    }
    easy_ = easy;
    Curl().easy_setopt(easy, CURLOPT_URL, url_.c_str());
    // Keeps libcurl from using signals for time-outs, which would be unsafe in a program with
    // several threads.
    Curl().easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    Curl().easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
    Curl().easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 requires the certificate to name the host, in addition to the chain check above.
    Curl().easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options_.caBundle.empty()) {
        Curl().easy_setopt(easy, CURLOPT_CAINFO, options_.caBundle.c_str());
    }
    Curl().easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, options_.connectTimeoutMillis);
    Curl().easy_setopt(easy, CURLOPT_TIMEOUT_MS, options_.totalTimeoutMillis);
    Curl().easy_setopt(easy, CURLOPT_SHARE, share);
    Curl().easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer_.data());
    // A reply announcing a larger body is refused before it is read; OnBody holds any other to it.
    Curl().easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options_.maxReplyBytes));
    Curl().easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpTransfer::OnBody);
    Curl().easy_setopt(easy, CURLOPT_WRITEDATA, this);
    Curl().easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpTransfer::OnHeader);
    Curl().easy_setopt(easy, CURLOPT_HEADERDATA, this);
    if (postBody_) {
        Curl().easy_setopt(easy, CURLOPT_POST, 1L);
        Curl().easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(postBody_->size()));
        // libcurl keeps this pointer instead of copying the body, so postBody_ must stay unchanged
        // until the handle is freed. The explicit size lets the body contain zero bytes.
        Curl().easy_setopt(easy, CURLOPT_POSTFIELDS, postBody_->data());
        // Without this, a large form waits for a "100 Continue" that a plain server never sends.
        headers_ = Curl().slist_append(nullptr, "Expect:");
        Curl().easy_setopt(easy, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(headers_));
    } else {
        Curl().easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }
    return easy;
}

void HttpTransfer::End(int resultCode) {
    if (resultCode != CURLE_OK) {
        const std::string detail = errorBuffer_.data();
        outcome_.failed = true;
        outcome_.failure = detail.empty() ? Curl().easy_strerror(static_cast<CURLcode>(resultCode)) : detail;
        // A stop by OnBody reaches here as a general write error, while an announced oversize has
        // its own code; both get the same clear text.
        if (replyTooLarge_ || resultCode == CURLE_FILESIZE_EXCEEDED) {
            outcome_.failure =
                "The reply is larger than " + std::to_string(options_.maxReplyBytes) + " bytes.";
        }
        // A failure may come after part of the reply, so the partial body is discarded.
        outcome_.body.clear();
        outcome_.status = 0;
    } else if (easy_ != nullptr) {
        // The status must be read before Drop frees the handle. A 404 also arrives here, since to
        // libcurl it is a completed transfer.
        Curl().easy_getinfo(Easy(easy_), CURLINFO_RESPONSE_CODE, &outcome_.status);
    }
    Drop();
}

void HttpTransfer::Fail(std::string description) {
    outcome_ = Outcome{};
    outcome_.failed = true;
    outcome_.failure = std::move(description);
    Drop();
}

std::size_t HttpTransfer::OnBody(char* data, std::size_t size, std::size_t count, void* self) {
    auto& transfer = *static_cast<HttpTransfer*>(self);
    auto& body = transfer.outcome_.body;
    // The body never exceeds the limit, so the subtraction cannot wrap. With a limit of 1048576
    // and 1048000 bytes held, a piece of 576 still fits and one of 577 ends the transfer.
    if (size * count > transfer.options_.maxReplyBytes - body.size()) {
        transfer.replyTooLarge_ = true;
        return 0; // libcurl ends the transfer with a write error
    }
    body.append(data, size * count);
    return size * count;
}

std::size_t HttpTransfer::OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
    auto& outcome = static_cast<HttpTransfer*>(self)->outcome_;
    const std::string_view line(data, size * count);
    // A status line ("HTTP/1.1 404 Not Found") starts each reply; the last one is the final reply's.
    if (line.starts_with("HTTP/")) {
        outcome.reason.clear();
        const auto firstBlank = line.find(' ');
        // In "HTTP/1.1 404 Not Found" the blanks are at 8 and 12, so the reason starts at 13. A
        // line without a second blank leaves the reason empty.
        const auto secondBlank =
            firstBlank == std::string_view::npos ? firstBlank : line.find(' ', firstBlank + 1);
        if (secondBlank != std::string_view::npos) {
            auto reason = line.substr(secondBlank + 1);
            while (!reason.empty() &&
                   (reason.back() == '\r' || reason.back() == '\n' || reason.back() == ' ')) {
                reason.remove_suffix(1);
            }
            outcome.reason = std::string(reason);
        }
    }
    return size * count;
}

} // namespace bf
