#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace bf {

class HttpTransfer;

// The one libcurl multi handle of the process: it keeps the connection pool and the TLS session
// cache for every exchange. Its own network thread makes every libcurl call on it (connections,
// TLS handshakes, certificate checks, reading replies), so none of that work lands in a frame; the
// frame loop's Pump() only hands the transfers that ended back to their exchanges.
class HttpMulti {
public:
    // The process's instance, created on first use and kept until the process ends.
    static HttpMulti& Shared();
    // The instance if a request has created it, else null: the frame loop need not open libcurl to
    // learn that no transfer has ended.
    static HttpMulti* IfStarted();

    HttpMulti(const HttpMulti&) = delete;
    HttpMulti& operator=(const HttpMulti&) = delete;

    // Whether libcurl resolves host names off the calling thread, so a lookup cannot hold up the
    // network thread's other transfers.
    bool HasAsynchronousResolver() const { return asynchronousResolver_; }

    // Whether a libcurl feature bit set has the asynchronous resolver.
    static bool FeaturesHaveAsynchronousResolver(int features);

    // A description of libcurl's version and TLS library, for the start-up log line.
    std::string Describe() const;

    // Main thread: hands a transfer to the network thread, which starts it at once.
    void Add(std::shared_ptr<HttpTransfer> transfer);

    // Main thread: gives up a transfer under way; its exchange hears nothing more of it.
    void Abandon(const std::shared_ptr<HttpTransfer>& transfer);

    // Main thread, once per frame: hands every transfer that ended to its exchange. Never waits
    // for the network.
    void Pump();

    // How many exchanges are under way (main thread).
    int Running() const { return running_; }

private:
    HttpMulti();
    ~HttpMulti();

    void Run();
    void StartAndDrop(std::vector<std::shared_ptr<HttpTransfer>>& starting,
                      std::vector<std::shared_ptr<HttpTransfer>>& dropping);
    void CollectEnded();
    void HandBack(std::shared_ptr<HttpTransfer> transfer);

    void* multi_ = nullptr;
    void* share_ = nullptr;
    bool asynchronousResolver_ = false;
    int running_ = 0; // main thread only

    // Between the threads, under the mutex.
    std::mutex mutex_;
    std::vector<std::shared_ptr<HttpTransfer>> starting_;
    std::vector<std::shared_ptr<HttpTransfer>> dropping_;
    std::vector<std::shared_ptr<HttpTransfer>> ended_;
    bool stopping_ = false;

    // Network thread only: the transfers in the multi handle, by their easy handle.
    std::unordered_map<void*, std::shared_ptr<HttpTransfer>> active_;
    std::vector<std::shared_ptr<HttpTransfer>> delivering_; // main thread only, reused each frame

    std::thread thread_;
};

} // namespace bf
