#pragma once

#include <string>
#include <utility>
#include <vector>

namespace bfs {

// One request as the service's paths see it: the whole body is read before a handler runs.
struct HttpRequest {
    std::string method; // "GET", "POST", ...
    std::string path;   // the target up to "?"
    std::string query;  // what follows "?", still encoded
    std::string contentType;
    std::string host; // the Host header as the client sent it
    std::string body;
    std::string remoteAddress; // the client's address (the proxy's client behind a trusted proxy)
};

// A handler's answer; the server adds the length and the connection headers.
struct HttpReply {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

} // namespace bfs
