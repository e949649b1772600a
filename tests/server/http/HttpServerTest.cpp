// The HTTPS transport under slow, idle and greedy clients: each held connection is closed at the
// deadline of the phase it stalls in, while a bystander's requests keep being answered quickly;
// the connection limit closes the longest-idle connection first; slow handlers never hold the loop.
#include "server/http/HttpServer.h"
#include "server/support/ProxyV2Header.h"
#include "server/support/RawTlsClient.h"
#include "server/support/TempFolder.h"
#include "server/tls/LocalCertificates.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace bfs::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Starts a server with short limits on a certificate made for the test. Its handler echoes the
// path and the client address it was given, and holds requests for /slow until release is set.
class HttpTransport : public testing::Test {
protected:
    // The defaults are set first and tune runs after them, so a test states just the options it
    // needs to differ.
    void StartServer(const std::function<void(HttpServer::Options&)>& tune = {}) {
        HttpServer::Options options;
        options.certificateFile = certificates.certificateFile;
        options.privateKeyFile = certificates.keyFile;
        options.limits.handshakeTimeout = 600ms;
        options.limits.idleTimeout = 600ms;
        options.limits.headerTimeout = 600ms;
        options.limits.bodyTimeout = 600ms;
        options.limits.requestTimeout = 900ms;
        // The worker pool test counts on exactly two: two requests for /slow then leave no worker
        // free.
        options.workers = 2;
        if (tune) {
            tune(options);
        }
        server = std::make_unique<HttpServer>(options, [this](const HttpRequest& request) {
            if (request.path == "/slow") {
                std::unique_lock lock(mutex);
                // release stays true once set, so a request for /slow that arrives later does not
                // wait at all.
                released.wait(lock, [this] { return release; });
            }
            HttpReply reply;
            reply.body = "{\"path\":\"" + request.path + "\",\"from\":\"" + request.remoteAddress + "\"}";
            return reply;
        });
        ASSERT_TRUE(server->Start());
    }

    // Lets the handlers go before stopping, since a worker held in /slow could not finish
    // otherwise. The server is stopped here and not left to its own destructor because the mutex
    // and the condition variable are declared after it and are destroyed first.
    ~HttpTransport() override {
        {
            std::lock_guard lock(mutex);
            release = true;
        }
        released.notify_all();
        // Empty when a test has already stopped and reset its server.
        if (server) {
            server->Stop();
        }
    }

    // One request on a new connection; the time it took, or nothing when it was not answered.
    std::optional<Clock::duration> Bystander() {
        // Taken before connecting, so the time covers the connection and the TLS handshake as well
        // as the reply; a loop that is slow to accept shows up too.
        const auto started = Clock::now();
        RawTlsClient client(server->Port());
        if (!client.Handshake() || !client.Send(FormPost("/leaderboard.php", "a=1"))) {
            return std::nullopt;
        }
        const auto reply = client.ReadReply(3s);
        if (!reply || reply->find("200 OK") == std::string::npos) {
            return std::nullopt;
        }
        return Clock::now() - started;
    }

    TempFolder folder{"bf-http"};
    // Written into the folder above, which must therefore be declared first.
    CertificateFiles certificates = LocalCertificates::Prepare({}, folder.Path().string());
    std::unique_ptr<HttpServer> server;
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
};

TEST_F(HttpTransport, HeldConnectionsAreClosedAtTheirPhaseDeadlinesWhileABystanderIsAnswered) {
    StartServer();
    struct Case {
        const char* what;
        // Brings the connection into the phase it then stalls in.
        std::function<bool(RawTlsClient&)> stall;
        std::chrono::milliseconds limit;
    };
    // Each entry stops in a different phase. The last one, for example, announces 100 bytes of
    // body and sends 2, so the server is left waiting for 98.
    const std::vector<Case> cases = {
        {"no handshake", [](RawTlsClient&) { return true; }, 600ms},
        {"idle after the handshake", [](RawTlsClient& c) { return c.Handshake(); }, 600ms},
        {"idle after a reply",
         [](RawTlsClient& c) { return c.Handshake() && c.Send(FormPost("/a", "x=1")) && c.ReadReply(); },
         600ms},
        {"head never finished",
         [](RawTlsClient& c) { return c.Handshake() && c.Send("POST /a HTTP/1.1\r\nHost: x\r\n"); }, 600ms},
        {"body never finished",
         [](RawTlsClient& c) {
             return c.Handshake() && c.Send("POST /a HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\nab");
         },
         600ms},
    };
    std::vector<std::unique_ptr<RawTlsClient>> held;
    std::vector<Clock::time_point> stalled;
    // The connections are all stalled before any is checked, so their deadlines run side by side.
    // Each clock starts when the client has done its part.
    for (const auto& c : cases) {
        held.push_back(std::make_unique<RawTlsClient>(server->Port()));
        ASSERT_TRUE(c.stall(*held.back())) << c.what;
        stalled.push_back(Clock::now());
    }
    // A head sent a byte at a time is closed when the whole head's limit is up, however steady.
    RawTlsClient dribbler(server->Port());
    ASSERT_TRUE(dribbler.Handshake());
    const auto dribbleStart = Clock::now();
    std::atomic<bool> dribbling{true};
    std::thread dribble([&] {
        // 246 bytes at 50 ms each would take about 12 s, far past the 600 ms limit, and the blank
        // line that ends a head is not among them.
        const std::string head = "POST /a HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Padding: " + std::string(200, 'p');
        // Ends when the flag is cleared or when Send fails because the server has closed the
        // connection.
        for (std::size_t i = 0; i < head.size() && dribbling && dribbler.Send(head.substr(i, 1)); ++i) {
            std::this_thread::sleep_for(50ms);
        }
    });

    for (int i = 0; i < 5; ++i) {
        const auto took = Bystander();
        ASSERT_TRUE(took) << "request " << i;
        // Half the shortest phase limit: a loop that sat waiting for one stalled client to time
        // out could not answer in this time.
        EXPECT_LT(*took, 300ms) << "request " << i;
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_TRUE(held[i]->WaitClosed(3s)) << cases[i].what;
        const auto after = Clock::now() - stalled[i];
        // The server may start its clock a little before the client notes the time, hence the 100
        // ms of tolerance below. With a limit of 600 ms the accepted range is 500 ms up to 2100
        // ms.
        EXPECT_GE(after, cases[i].limit - 100ms) << cases[i].what;
        EXPECT_LT(after, cases[i].limit + 1500ms) << cases[i].what;
    }
    EXPECT_TRUE(dribbler.WaitClosed(3s));
    const auto dribbled = Clock::now() - dribbleStart;
    // Cleared before the join, so the thread stops even if its sends still succeed.
    dribbling = false;
    dribble.join();
    EXPECT_GE(dribbled, 500ms);
    EXPECT_LT(dribbled, 2500ms) << "the head's limit, not the gap between bytes, ends a dribbler";
}

TEST_F(HttpTransport, AtTheLimitANewConnectionClosesTheLongestIdleOneAndBusyOnesStay) {
    // The time limits go up to 10 s, well past the waits below, so a connection that closes here
    // was closed to make room and not by a deadline.
    StartServer([](HttpServer::Options& options) {
        options.maxConnections = 3;
        options.limits.idleTimeout = 10s;
        options.limits.handshakeTimeout = 10s;
        options.limits.headerTimeout = 10s;
        options.limits.requestTimeout = 10s;
    });
    RawTlsClient oldest(server->Port());
    ASSERT_TRUE(oldest.Handshake());
    // Each handshake finishes before the next client connects, which fixes the order of idleness.
    // This one is older than the third client, so its age alone must not count against it.
    RawTlsClient busy(server->Port());
    ASSERT_TRUE(busy.Handshake());
    ASSERT_TRUE(busy.Send("POST /a HTTP/1.1\r\nHost: x\r\n")); // a head under way: not idle
    RawTlsClient younger(server->Port());
    ASSERT_TRUE(younger.Handshake());

    // The fourth connection, one more than the limit of three.
    const auto took = Bystander();
    ASSERT_TRUE(took) << "a new connection is served at the limit";
    EXPECT_TRUE(oldest.WaitClosed(2s)) << "the longest idle made room";
    // False means the connection was still open after 200 ms.
    EXPECT_FALSE(busy.WaitClosed(200ms));
    // Ends the head begun above. With no body announced, the request is complete and can be
    // answered.
    ASSERT_TRUE(busy.Send("Content-Length: 0\r\n\r\n"));
    EXPECT_TRUE(busy.ReadReply()) << "the busy connection was kept and answered";
}

TEST_F(HttpTransport, OneConnectionCarriesManyRequestsAndAFullWorkerPoolLeavesTheLoopFree) {
    // Leaves the kept connection room to sit idle while the slow requests are set up.
    StartServer([](HttpServer::Options& options) { options.limits.idleTimeout = 5s; });
    RawTlsClient kept(server->Port());
    ASSERT_TRUE(kept.Handshake());
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(kept.Send(FormPost("/k", "n=" + std::to_string(i))));
        const auto reply = kept.ReadReply();
        ASSERT_TRUE(reply) << "request " << i << " on the kept connection";
        // A reply that announced a close would end the reuse this loop is about.
        EXPECT_EQ(reply->find("Connection: close"), std::string::npos);
    }
    // A client that waits to be told before it sends its body is told at once.
    ASSERT_TRUE(
        kept.Send("POST /k HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: 3\r\n\r\n"));
    const auto interim = kept.ReadReply(1s);
    ASSERT_TRUE(interim);
    EXPECT_EQ(interim->rfind("HTTP/1.1 100 Continue", 0), 0u) << *interim;
    // Exactly the 3 bytes announced, sent after the interim reply; the final reply then comes as a
    // second message on the same connection.
    ASSERT_TRUE(kept.Send("n=1"));
    const auto answered = kept.ReadReply();
    ASSERT_TRUE(answered);
    EXPECT_NE(answered->find("200 OK"), std::string::npos);

    // Two requests block both workers; a third waits for one, yet connections are still taken,
    // handshaken and read meanwhile: the next request is answered as soon as a worker is free.
    RawTlsClient slowA(server->Port());
    RawTlsClient slowB(server->Port());
    ASSERT_TRUE(slowA.Handshake() && slowA.Send(FormPost("/slow", "")));
    ASSERT_TRUE(slowB.Handshake() && slowB.Send(FormPost("/slow", "")));
    RawTlsClient waiting(server->Port());
    ASSERT_TRUE(waiting.Handshake(1s)) << "the loop handshakes while every worker is busy";
    ASSERT_TRUE(waiting.Send(FormPost("/k", "")));
    // No reply yet shows that both workers really are held. Without this check the handshake above
    // could have succeeded with a worker free.
    EXPECT_FALSE(waiting.ReadReply(200ms));
    {
        // Changed under the mutex so that a worker cannot test the flag, miss the change and then
        // sleep through the notification.
        std::lock_guard lock(mutex);
        release = true;
    }
    released.notify_all();
    EXPECT_TRUE(waiting.ReadReply(2s));
    EXPECT_TRUE(slowA.ReadReply(2s));
}

TEST_F(HttpTransport, UnreadableAndOversizedRequestsAreRefusedAndClosed) {
    StartServer([](HttpServer::Options& options) {
        // Builds the reply for requests that the server turns down itself. The fixture's handler
        // does not write hasError, so finding that word in a reply shows that it came from here.
        options.refusal = [](int status) {
            HttpReply reply;
            reply.status = status;
            reply.body = "{\"hasError\":true}";
            return reply;
        };
    });
    // The size limits are left at their defaults, so these cases hold while the defaults stay
    // below 17408 bytes of body and roughly 9000 bytes of head.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"garbage", "\x01\x02 nonsense\r\n\r\n"},
        {"body over the limit", FormPost("/a", std::string(17 * 1024, 'a'))},
        {"head over the limit", "GET /a HTTP/1.1\r\nX: " + std::string(9000, 'h') + "\r\n\r\n"},
    };
    for (const auto& [what, request] : cases) {
        RawTlsClient client(server->Port());
        ASSERT_TRUE(client.Handshake()) << what;
        // The result is not checked, as the server may refuse and close before a large request has
        // been sent in full; the reply decides.
        client.Send(request);
        const auto reply = client.ReadReply();
        ASSERT_TRUE(reply) << what;
        EXPECT_NE(reply->find("hasError"), std::string::npos) << what;
        EXPECT_NE(reply->find("Connection: close"), std::string::npos) << what;
        EXPECT_TRUE(client.WaitClosed(3s)) << what;
    }
}

} // namespace
} // namespace bfs::test

namespace bfs::test {
namespace {

// From a trusted proxy the header names the client, whom the handler then sees; a health check's
// LOCAL header leaves the proxy's own address; from anyone else, or malformed, the connection is
// closed before TLS.
TEST_F(HttpTransport, ProxyHeadersAreTakenFromTrustedProxiesOnly) {
    struct Case {
        const char* what;
        const char* trusted;
        std::string prologue;
        const char* seenAs; // nullptr: closed
    };
    // The malformed entry overwrites byte 12, the first after the 12-byte signature, which holds
    // the version in its upper half and the command in its lower half. A value of 0x31 claims
    // version 3 where the format requires 2. The entry without a header shows that a trusted
    // address may also start TLS directly.
    const std::vector<Case> cases = {
        {"trusted, proxied", "127.0.0.0/8", ProxyV2Header("203.0.113.7"), "203.0.113.7"},
        {"trusted, health check", "127.0.0.1", ProxyV2Header(""), "127.0.0.1"},
        {"trusted, no header", "127.0.0.1", "", "127.0.0.1"},
        {"untrusted", "10.0.0.0/8", ProxyV2Header("203.0.113.7"), nullptr},
        {"trusted, malformed", "127.0.0.1", ProxyV2Header("203.0.113.7").replace(12, 1, "\x31"), nullptr},
    };
    for (const auto& c : cases) {
        // The trusted list is passed in with the start options, so each case gets a server of its
        // own.
        StartServer([&](HttpServer::Options& options) {
            options.trustedProxies = *TrustedProxies::Parse({c.trusted});
        });
        RawTlsClient client(server->Port());
        // Goes out unencrypted ahead of the TLS handshake, where a proxy puts its header.
        ASSERT_TRUE(client.SendPlain(c.prologue)) << c.what;
        if (c.seenAs == nullptr) {
            EXPECT_FALSE(client.Handshake(2s)) << c.what;
            EXPECT_TRUE(client.WaitClosed(2s)) << c.what;
        } else {
            ASSERT_TRUE(client.Handshake()) << c.what;
            ASSERT_TRUE(client.Send(FormPost("/who", "")));
            const auto reply = client.ReadReply();
            ASSERT_TRUE(reply) << c.what;
            // The quotes are part of the search, so the address must match as a whole and not as
            // the beginning of a longer one.
            EXPECT_NE(reply->find(std::string("\"from\":\"") + c.seenAs + "\""), std::string::npos)
                << c.what << ": " << *reply;
        }
        server->Stop();
        // Leaves the pointer empty for the next StartServer and for the fixture's destructor.
        server.reset();
    }
}

} // namespace
} // namespace bfs::test

namespace bfs::test {
namespace {

// A reload (SIGHUP) serves new connections with the certificate files read again; files that
// cannot be used change nothing.
TEST_F(HttpTransport, ReloadedCertificatesServeNewConnectionsAndBadFilesKeepTheOld) {
    // Keeps the first connection from timing out while the reloads and the extra handshakes go on.
    StartServer([](HttpServer::Options& options) { options.limits.idleTimeout = 10s; });
    TempFolder renewed{"bf-http-renewed"};
    // A second folder gives a separate certificate and key, so the thumbprint tells which pair is
    // being served.
    const auto fresh = LocalCertificates::Prepare({}, renewed.Path().string());
    // Opens a new connection on every call, because the certificate is presented during the
    // handshake and an existing connection would go on showing the old one.
    const auto thumbprintOfNew = [this] {
        RawTlsClient client(server->Port());
        return client.Handshake() ? client.PeerThumbprint() : std::string();
    };
    RawTlsClient before(server->Port());
    ASSERT_TRUE(before.Handshake());
    EXPECT_EQ(before.PeerThumbprint(), certificates.thumbprint);

    // The new certificate with the old key: both files can be read, but they do not belong
    // together. The reload must report failure and leave the running pair in place, which the next
    // line checks.
    EXPECT_FALSE(server->ReloadCertificate(fresh.certificateFile, certificates.keyFile))
        << "a key of another";
    EXPECT_EQ(thumbprintOfNew(), certificates.thumbprint);
    EXPECT_TRUE(server->ReloadCertificate(fresh.certificateFile, fresh.keyFile));
    EXPECT_EQ(thumbprintOfNew(), fresh.thumbprint);
    // This connection shook hands under the old certificate and must survive the switch to the new
    // one.
    ASSERT_TRUE(before.Send(FormPost("/k", "")));
    EXPECT_TRUE(before.ReadReply()) << "a connection made before goes on";
}

} // namespace
} // namespace bfs::test
