#pragma once

// Connections held open against a port by a child process (this same program started with
// --hold), so that neither process runs short of file descriptors: plain TCP connections that
// never start TLS, TLS connections that never send a request, and TLS connections that send a
// request head one byte a second for ever. Any connection the server closes is opened again at
// once, so the load is held for as long as the child runs.
#include <utility>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace bfs::bench {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

struct HeldLoad {
    int idleTcp = 0;     // connected, nothing sent
    int idleTls = 0;     // handshaken, no request
    int slowHeaders = 0; // handshaken, a head one byte a second
};

// The child's side: opens the load against 127.0.0.1:port, prints "ready" once every connection
// has been established once, then holds them until killed.
class Holder {
public:
    Holder(int port, HeldLoad load)
        : endpoint_(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)) {
        tls_.set_verify_mode(asio::ssl::verify_none);
        for (int i = 0; i < load.idleTcp; ++i) {
            Open(Kind::IdleTcp);
        }
        for (int i = 0; i < load.idleTls; ++i) {
            Open(Kind::IdleTls);
        }
        for (int i = 0; i < load.slowHeaders; ++i) {
            Open(Kind::SlowHeader);
        }
        target_ = load.idleTcp + load.idleTls + load.slowHeaders;
    }

    void Run() { loop_.run(); }

private:
    enum class Kind { IdleTcp, IdleTls, SlowHeader };
    struct Held {
        explicit Held(asio::io_context& loop, asio::ssl::context& tls) : stream(loop, tls), timer(loop) {}
        asio::ssl::stream<tcp::socket> stream;
        asio::steady_timer timer;
        char byte = 0;
        std::size_t sent = 0;
        bool counted = false;
    };

    void Established(Held& held) {
        if (!held.counted) {
            held.counted = true;
            if (++established_ == target_) {
                std::cout << "ready" << std::endl;
            }
        }
    }

    void Open(Kind kind) {
        auto held = std::make_shared<Held>(loop_, tls_);
        held->stream.lowest_layer().async_connect(
            endpoint_, [this, kind, held](boost::system::error_code error) {
                if (error) {
                    Again(kind);
                    return;
                }
                if (kind == Kind::IdleTcp) {
                    Established(*held);
                    WaitForEnd(kind, held, false);
                    return;
                }
                held->stream.async_handshake(asio::ssl::stream_base::client,
                                             [this, kind, held](boost::system::error_code error) {
                                                 if (error) {
                                                     Again(kind);
                                                     return;
                                                 }
                                                 Established(*held);
                                                 WaitForEnd(kind, held, true);
                                                 if (kind == Kind::SlowHeader) {
                                                     Dribble(held);
                                                 }
                                             });
            });
    }

    // Reconnects after a short pause, so that a refused connection does not spin.
    void Again(Kind kind) {
        auto timer = std::make_shared<asio::steady_timer>(loop_, std::chrono::milliseconds(50));
        timer->async_wait([this, kind, timer](boost::system::error_code) { Open(kind); });
    }

    void WaitForEnd(Kind kind, const std::shared_ptr<Held>& held, bool tls) {
        auto done = [this, kind, held](boost::system::error_code error, std::size_t) {
            if (error) {
                held->timer.cancel();
                boost::system::error_code ignored;
                held->stream.lowest_layer().close(ignored);
                Open(kind);
            } else {
                WaitForEnd(kind, held, kind != Kind::IdleTcp);
            }
        };
        if (tls) {
            held->stream.async_read_some(asio::buffer(&held->byte, 1), done);
        } else {
            held->stream.next_layer().async_read_some(asio::buffer(&held->byte, 1), done);
        }
    }

    void Dribble(const std::shared_ptr<Held>& held) {
        static const std::string head = "POST /leaderboard.php HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
        held->timer.expires_after(std::chrono::seconds(1));
        held->timer.async_wait([this, held](boost::system::error_code error) {
            if (error || !held->stream.lowest_layer().is_open()) {
                return;
            }
            const char* next = held->sent < head.size() ? &head[held->sent] : "a";
            ++held->sent;
            asio::async_write(held->stream, asio::buffer(next, 1),
                              [this, held](boost::system::error_code error, std::size_t) {
                                  if (!error) {
                                      Dribble(held);
                                  }
                              });
        });
    }

    asio::io_context loop_;
    asio::ssl::context tls_{asio::ssl::context::tls_client};
    tcp::endpoint endpoint_;
    int target_ = 0;
    int established_ = 0;
};

// Runs the child's side when the program was started with --hold PORT IDLE_TCP IDLE_TLS SLOW;
// answers whether it was.
inline bool RunHolderIfAsked(int argc, char** argv) {
    if (argc < 6 || std::strcmp(argv[1], "--hold") != 0) {
        return false;
    }
    Holder holder(std::atoi(argv[2]), HeldLoad{std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5])});
    holder.Run();
    return true;
}

// The parent's side: starts the child and waits until it holds everything.
class HeldConnections {
public:
    HeldConnections(int port, HeldLoad load) {
        int output[2];
        if (::pipe(output) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
        posix_spawn_file_actions_addclose(&actions, output[0]);
        const std::vector<std::string> args = {"/proc/self/exe",
                                               "--hold",
                                               std::to_string(port),
                                               std::to_string(load.idleTcp),
                                               std::to_string(load.idleTls),
                                               std::to_string(load.slowHeaders)};
        std::vector<char*> argv;
        for (const auto& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        if (posix_spawn(&child_, "/proc/self/exe", &actions, nullptr, argv.data(), environ) != 0) {
            child_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(output[1]);
        output_ = ::fdopen(output[0], "r");
    }

    ~HeldConnections() {
        if (child_ > 0) {
            ::kill(child_, SIGKILL);
            ::waitpid(child_, nullptr, 0);
        }
        if (output_ != nullptr) {
            std::fclose(output_);
        }
    }

    // Waits for the child's "ready"; false when it ended first.
    bool WaitReady() {
        char line[64];
        while (output_ != nullptr && std::fgets(line, sizeof line, output_) != nullptr) {
            if (std::strncmp(line, "ready", 5) == 0) {
                return true;
            }
        }
        return false;
    }

private:
    pid_t child_ = -1;
    std::FILE* output_ = nullptr;
};

} // namespace bfs::bench
