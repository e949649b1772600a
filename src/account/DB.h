#pragma once

#include "account/WebForm.h"
#include "account/WebResponse.h"
#include "platform/Component.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace bf {

class HttpExchange;
struct HttpOptions;

// The request runner: one HTTPS exchange per call, carried by the process's one libcurl multi handle
// on its network thread; this component's Update hands the exchanges that ended back once per frame,
// so that no frame ever waits for the network. The caller co_awaits the returned routine and reads
// its WebResponse. Exchanges are limited by the configuration's connect and total time-outs; their
// expiry arrives as an ordinary connection failure.
class DB : public Component {
public:
    // What answers a request in place of the network: called with the address and the encoded body
    // (absent for a GET) when the request starts; its Text and Error are delivered at the next
    // frame, logged and masked exactly like a reply from the network.
    using Responder =
        std::function<WebResponse(const std::string& url, const std::optional<std::string>& body)>;

    // Answers every request without the network when set (tests and fuzzing); unset in the game,
    // where every request goes to the network.
    Responder responder;

    // Posts the form, encoded as application/x-www-form-urlencoded in field order, to a full address.
    Routine<WebResponse> POST(std::string url, WebForm post);

    // Requests a full address without a body.
    Routine<WebResponse> GET(std::string url);

    // Waits until the exchange has completed, then writes its one log line; the masked reply text
    // that line is built from is also stored in maskedText when given, so it is computed only once.
    Routine<> WaitForRequest(const HttpExchange* www, std::string currentUrl,
                             std::vector<std::string> secrets, std::string* maskedText = nullptr);

    // The time-outs and CA bundle from the configuration.
    HttpOptions Options() const;

protected:
    void Update() override;

private:
    // Says once, at the first request over the network, when libcurl cannot resolve names off
    // its thread (such requests are refused). Not earlier: libcurl is opened at the first request.
    void CheckResolver();
    bool resolverChecked_ = false;

    Routine<WebResponse> Run(std::string url, std::optional<std::string> body,
                             std::vector<std::string> secrets);
    void LogOutcome(const std::string& maskedBody, const std::optional<std::string>& error,
                    const std::string& currentUrl, const std::vector<std::string>& secrets);
    void WriteLine(const std::string& line);
};

} // namespace bf
