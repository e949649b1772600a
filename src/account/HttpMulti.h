#pragma once

#include <string>

namespace bf {

class HttpExchange;

// The one libcurl multi handle of the process: it keeps the connection pool and the TLS session
// cache for every exchange, and is driven by Pump() from the frame loop without ever waiting.
class HttpMulti {
public:
    // The process's instance, created on first use and kept until the process ends.
    static HttpMulti& Shared();

    HttpMulti(const HttpMulti&) = delete;
    HttpMulti& operator=(const HttpMulti&) = delete;

    // Whether libcurl resolves host names off the calling thread, so a lookup cannot stall a frame.
    bool HasAsynchronousResolver() const { return asynchronousResolver_; }

    // Whether a libcurl feature bit set has the asynchronous resolver.
    static bool FeaturesHaveAsynchronousResolver(int features);

    // A description of libcurl's version and TLS library, for the start-up log line.
    std::string Describe() const;

    // Hands an exchange's easy handle to the multi handle and starts sending at once.
    bool Add(HttpExchange& exchange, void* easy);

    // Takes an easy handle out (the exchange ended or was abandoned).
    void Remove(void* easy);

    // Moves every transfer forward as far as it can without waiting and finishes those that ended.
    void Pump();

    // How many exchanges are under way.
    int Running() const { return attached_; }

    // The shared cache of TLS sessions and host names that every easy handle joins.
    void* Share() const { return share_; }

private:
    HttpMulti();
    ~HttpMulti();

    void* multi_ = nullptr;
    void* share_ = nullptr;
    bool asynchronousResolver_ = false;
    int attached_ = 0;
};

} // namespace bf
