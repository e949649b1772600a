#include "account/HttpMulti.h"

#include "account/HttpExchange.h"

#include <curl/curl.h>

namespace bf {

HttpMulti& HttpMulti::Shared() {
    static HttpMulti instance;
    return instance;
}

bool HttpMulti::FeaturesHaveAsynchronousResolver(int features) {
    return (features & CURL_VERSION_ASYNCHDNS) != 0;
}

HttpMulti::HttpMulti() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const auto* version = curl_version_info(CURLVERSION_NOW);
    asynchronousResolver_ = version != nullptr && FeaturesHaveAsynchronousResolver(version->features);
    multi_ = curl_multi_init();
    // Keep idle connections for a burst of requests (the default keeps only a few per running
    // transfer, so a burst of 20 would open new connections, with new handshakes, every time).
    curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, 32L);
    share_ = curl_share_init();
    // Everything runs on the main thread, so the share needs no lock callbacks.
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
}

HttpMulti::~HttpMulti() {
    curl_multi_cleanup(multi_);
    curl_share_cleanup(share_);
}

std::string HttpMulti::Describe() const {
    const auto* version = curl_version_info(CURLVERSION_NOW);
    if (version == nullptr) {
        return "libcurl (unknown version)";
    }
    std::string text = std::string("libcurl ") + version->version;
    if (version->ssl_version != nullptr) {
        text += std::string(" with ") + version->ssl_version;
    }
    return text;
}

bool HttpMulti::Add(HttpExchange& exchange, void* easy) {
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &exchange);
    if (curl_multi_add_handle(multi_, easy) != CURLM_OK) {
        return false;
    }
    ++attached_;
    // Send at once, in the caller's call, rather than at the next frame.
    Pump();
    return true;
}

void HttpMulti::Remove(void* easy) {
    if (curl_multi_remove_handle(multi_, easy) == CURLM_OK) {
        --attached_;
    }
}

void HttpMulti::Pump() {
    if (attached_ == 0) {
        return;
    }
    int running = 0;
    curl_multi_perform(multi_, &running);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
        if (message->msg != CURLMSG_DONE) {
            continue;
        }
        void* owner = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &owner);
        const int result = message->data.result;
        // Finishing removes the handle, which ends the message's life: read everything first.
        if (owner != nullptr) {
            static_cast<HttpExchange*>(owner)->Finish(result);
        }
    }
}

} // namespace bf
