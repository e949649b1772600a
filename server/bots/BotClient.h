#pragma once

#include "common/LineSplitter.h"
#include "server/bots/BotBrain.h"
#include "server/line/Asio.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace bfs {

// A computer opponent as a client of the game server: it connects over TLS like a person's
// client (pinning the server's certificate), signs in with its bot account's session, looks for a
// match, lays a random legal fleet and shoots with its BotBrain after a human-like pause, answers
// chat now and then, and leaves when the match is over or when nobody came for it.
class BotClient : public std::enable_shared_from_this<BotClient> {
public:
    struct Account {
        std::string username;
        std::string session;
        BotLevel level = BotLevel::Hard;
    };

    struct Options {
        std::string host = "127.0.0.1";
        int port = 8085;
        std::string thumbprint; // SHA-1 of the server certificate, 40 uppercase hex digits
        std::string version = "9999";
        // Pauses, as ranges in milliseconds, all multiplied by delayScale (0 in tests).
        std::pair<int, int> placementPause{2000, 6000};
        std::pair<int, int> shotPause{700, 2200};
        std::pair<int, int> chatPause{1000, 3000};
        double delayScale = 1.0;
        // The chance of answering one chat line, and the least time between two answers.
        double chatAnswerChance = 0.5;
        std::chrono::milliseconds chatAnswerGap{10000};
        // How long it waits in the queue before it gives up.
        std::chrono::milliseconds searchLimit{15000};
    };

    // Called once when the bot is done, whatever the reason.
    using Done = std::function<void(std::string_view why)>;

    BotClient(asio::io_context& loop, Options options, Account account, std::uint32_t seed, Done done);

    // Connects and starts.
    void Start();
    // Leaves at once.
    void Stop();

private:
    void Fail(std::string_view why);
    void Read();
    void Handle(std::string_view line);
    void Send(std::string line);
    void Write();
    void After(std::pair<int, int> pause, std::function<void()> step);
    void TakeShot();
    void Answer();

    asio::io_context& loop_;
    Options options_;
    Account account_;
    std::mt19937 random_;
    asio::ssl::context tls_;
    asio::ssl::stream<tcp::socket> stream_;
    asio::steady_timer timer_;
    asio::steady_timer searchTimer_;
    bf::LineSplitter splitter_{4096};
    std::string pending_;
    std::string writing_;
    std::optional<BotBrain> brain_;
    std::chrono::steady_clock::time_point lastAnswer_{};
    bool matched_ = false;
    bool myTurn_ = false;
    bool finished_ = false;
    Done done_;
};

} // namespace bfs
