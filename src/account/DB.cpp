#include "account/DB.h"

#include "account/HttpExchange.h"
#include "account/HttpMulti.h"
#include "account/ReplyMask.h"
#include "platform/Configuration.h"
#include "platform/Log.h"
#include "platform/Platform.h"

#include <cmath>

namespace bf {

namespace {

// A time limit in milliseconds. Zero would mean "wait for ever" to libcurl; GetSeconds refuses it
// with the other values outside its range, so every limit is at least one millisecond.
long Millis(const Configuration& configuration, std::string_view key, double fallbackSeconds, Log& log) {
    const double seconds = configuration.GetSeconds(key, fallbackSeconds, log);
    return std::max(1L, static_cast<long>(std::lround(seconds * 1000)));
}

} // namespace

void DB::CheckResolver() {
    if (resolverChecked_) {
        return;
    }
    resolverChecked_ = true;
    auto& multi = HttpMulti::Shared();
    if (!multi.HasAsynchronousResolver()) {
        WriteLine("DB Error " + multi.Describe() +
                  " has no asynchronous resolver: requests are refused so that a name lookup cannot hold up "
                  "every other request");
    }
}

void DB::Update() {
    if (auto* multi = HttpMulti::IfStarted()) {
        multi->Pump();
    }
}

HttpOptions DB::Options() const {
    const auto& configuration = GetPlatform().configuration;
    HttpOptions options;
    options.connectTimeoutMillis =
        Millis(configuration, Configuration::HttpConnectTimeoutSeconds, 10, GetLog());
    options.totalTimeoutMillis = Millis(configuration, Configuration::HttpTotalTimeoutSeconds, 30, GetLog());
    options.caBundle = configuration.GetString(Configuration::HttpCaBundle);
    return options;
}

Routine<WebResponse> DB::POST(std::string url, WebForm post) {
    return Run(std::move(url), post.Encode(), post.Secrets());
}

Routine<WebResponse> DB::GET(std::string url) {
    return Run(std::move(url), std::nullopt, {});
}

Routine<WebResponse> DB::Run(std::string url, std::optional<std::string> body,
                             std::vector<std::string> secrets) {
    WebResponse response;
    if (responder) {
        auto answer = responder(url, body);
        // Like an exchange refused at once, the answer arrives at a later frame.
        co_await NextFrame{};
        response.Text = std::move(answer.Text);
        response.Error = std::move(answer.Error);
        response.MaskedText = ReplyMask::Mask(response.Text, secrets);
        LogOutcome(response.MaskedText, response.Error, url, secrets);
    } else {
        CheckResolver();
        const HttpExchange www(url, std::move(body), Options());
        co_await WaitForRequest(&www, std::move(url), std::move(secrets), &response.MaskedText);
        response.Text = www.Body();
        response.Error = www.Error();
    }
    co_return response;
}

Routine<> DB::WaitForRequest(const HttpExchange* www, std::string currentUrl,
                             std::vector<std::string> secrets, std::string* maskedText) {
    // Even an exchange refused at once is reported at a later frame, never inside the caller's call.
    co_await WaitUntil{[www] { return www->Done(); }};
    std::string masked = ReplyMask::Mask(www->Body(), secrets);
    LogOutcome(masked, www->Error(), currentUrl, secrets);
    if (maskedText != nullptr) {
        *maskedText = std::move(masked);
    }
}

void DB::LogOutcome(const std::string& maskedBody, const std::optional<std::string>& error,
                    const std::string& currentUrl, const std::vector<std::string>& secrets) {
    if (error) {
        WriteLine("WWW Error: " + ReplyMask::Mask(*error, secrets));
    } else {
        WriteLine("WWW Ok!: " + maskedBody + " url:" + currentUrl);
    }
}

void DB::WriteLine(const std::string& line) {
    auto& log = GetLog();
    try {
        log.Write(line);
    } catch (const std::exception& failure) {
        try {
            log.Write(std::string("DB Error ") + failure.what());
        } catch (...) {
            // The log itself is broken; the exchange's outcome is still delivered.
        }
    }
}

} // namespace bf
