/*
 * Turns a mail into message text on the caller's thread and sends it with libcurl from the queue's
 * worker. Send checks the headers, builds the text and posts a task that owns it; Deliver runs the
 * transfer. A failed delivery is logged and not tried again, and Send's caller does not hear of
 * it.
 */
#include "server/account/SmtpMailer.h"

#include <curl/curl.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <stdexcept>

namespace bfs {

namespace {

struct Upload {
    const std::string& text;
    std::size_t offset = 0;
};

// libcurl calls this until it returns 0, which is what min gives once the text is used up. A
// 250-byte message read through a 100-byte buffer goes out as 100, 100, 50 and 0.
std::size_t ReadMessage(char* buffer, std::size_t size, std::size_t count, void* userData) {
    auto& upload = *static_cast<Upload*>(userData);
    const std::size_t n = std::min(size * count, upload.text.size() - upload.offset);
    std::memcpy(buffer, upload.text.data() + upload.offset, n);
    upload.offset += n;
    return n;
}

std::string DateHeader() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[64];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S +0000", &utc);
    return text;
}

} // namespace

SmtpMailer::SmtpMailer(Relay relay, std::function<void(const std::string&)> log)
    : relay_(std::move(relay)), log_(std::move(log)) {
    // On the constructing thread, before the worker's first easy handle would do it implicitly.
    curl_global_init(CURL_GLOBAL_DEFAULT);
}

SmtpMailer::~SmtpMailer() {
    deliveries_.Stop();
}

std::string SmtpMailer::AddressOf(const std::string& sender) {
    const auto open = sender.find('<');
    const auto close = sender.find('>', open == std::string::npos ? 0 : open);
    if (open != std::string::npos && close != std::string::npos) {
        return sender.substr(open + 1, close - open - 1);
    }
    return sender;
}

void SmtpMailer::Send(const std::string& to, const std::string& subject, const std::string& body) {
    // A line break would end the header there and make the rest of the value a header of its own.
    if (to.find_first_of("\r\n") != std::string::npos || subject.find_first_of("\r\n") != std::string::npos) {
        throw std::runtime_error("a mail header holds a line break");
    }
    std::string message = "Date: " + DateHeader() + "\r\nFrom: " + relay_.from + "\r\nTo: " + to +
                          "\r\nSubject: " + subject +
                          "\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" + body;
    // The task uses this object, so the destructor stops the queue before the members go.
    deliveries_.Post([this, mail = Mail{to, std::move(message)}] { Deliver(mail); });
}

void SmtpMailer::Deliver(const Mail& mail) {
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        log_("mail not delivered: libcurl could not start");
        return;
    }
    const std::string from = "<" + AddressOf(relay_.from) + ">";
    curl_slist* recipients = curl_slist_append(nullptr, ("<" + mail.to + ">").c_str());
    Upload upload{mail.message};
    curl_easy_setopt(curl, CURLOPT_URL, relay_.url.c_str());
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.c_str());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, ReadMessage);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    // Keeps libcurl from using signals for its timeouts, which do not suit a program with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
    // Bounds the whole transfer, since a silent relay holds up the mails queued behind it and the
    // destructor, which waits for them.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    if (!relay_.user.empty()) {
        // A password never crosses the network in the clear.
        curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        curl_easy_setopt(curl, CURLOPT_USERNAME, relay_.user.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, relay_.password.c_str());
    } else {
        curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
    }
    const CURLcode result = curl_easy_perform(curl);
    if (result != CURLE_OK) {
        log_(std::string("mail not delivered: ") + curl_easy_strerror(result));
    }
    // libcurl does not copy this list, so it is freed only after the transfer.
    curl_slist_free_all(recipients);
    curl_easy_cleanup(curl);
}

} // namespace bfs
