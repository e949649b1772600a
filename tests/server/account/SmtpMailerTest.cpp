// Reset mails through an SMTP relay: a scripted relay on loopback receives the envelope and the
// message that libcurl sends.
#include "server/account/SmtpMailer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <future>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace bfs {
namespace {

// A relay that accepts one session, answers every command with success and records the dialogue.
class ScriptedRelay {
public:
    // The port in the zeroed address is 0, so the system picks a free one and getsockname reads it
    // back for Url. Listening starts before the thread does, so a client can connect even if Serve
    // has not reached accept yet.
    ScriptedRelay() {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener_, 1);
        socklen_t length = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { dialogue_.set_value(Serve()); });
    }
    // If no client ever came, the thread is still blocked in accept; shutdown wakes it, which
    // close alone need not do. The join comes last because destroying a running std::thread ends
    // the program.
    ~ScriptedRelay() {
        shutdown(listener_, SHUT_RDWR);
        close(listener_);
        thread_.join();
    }

    std::string Url() const { return "smtp://127.0.0.1:" + std::to_string(port_); }

    // Everything the client sent, once its session ended (empty after 10 s).
    std::string Dialogue() {
        // A promise hands out its future once, so a second call to Dialogue on the same relay
        // would throw.
        auto future = dialogue_.get_future();
        return future.wait_for(std::chrono::seconds(10)) == std::future_status::ready ? future.get() : "";
    }

private:
    std::string Serve() {
        const int connection = accept(listener_, nullptr, nullptr);
        // This is the way out when the destructor shuts the listener before a client has
        // connected.
        if (connection < 0) {
            return {};
        }
        // A client that falls silent makes read fail after 10 s, which ends the loop and lets the
        // destructor's join return.
        timeval timeout{10, 0};
        setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        const auto say = [&](const std::string& line) { (void)write(connection, line.data(), line.size()); };
        say("220 relay ready\r\n");
        std::string received;
        std::size_t handled = 0;
        bool inData = false;
        char buffer[4096];
        for (;;) {
            const auto n = read(connection, buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            received.append(buffer, static_cast<std::size_t>(n));
            std::size_t end;
            // TCP may split or merge lines, so only complete ones are handled and the rest waits
            // for the next read. After "EHLO x\r\nMA", handled is 8 and "MA" stays until its line
            // is complete.
            while ((end = received.find("\r\n", handled)) != std::string::npos) {
                const auto line = received.substr(handled, end - handled);
                handled = end + 2;
                // Message lines get no reply until the lone dot; answering one would put the
                // replies out of step with the client's commands.
                if (inData) {
                    if (line == ".") {
                        inData = false;
                        say("250 queued\r\n");
                    }
                } else if (line.rfind("EHLO", 0) == 0) {
                    // A single 250 line announces no extensions, so the client is offered neither
                    // TLS nor a login.
                    say("250 relay\r\n");
                } else if (line == "DATA") {
                    inData = true;
                    say("354 go on\r\n");
                } else if (line == "QUIT") {
                    say("221 bye\r\n");
                    close(connection);
                    return received;
                } else {
                    // MAIL FROM and RCPT TO end up here; the test checks their text later in the
                    // recorded dialogue.
                    say("250 ok\r\n");
                }
            }
        }
        close(connection);
        return received;
    }

    int listener_ = -1;
    int port_ = 0;
    std::promise<std::string> dialogue_;
    std::thread thread_;
};

TEST(SmtpMailer, HandsTheMailToTheRelayWithItsEnvelopeAndHeaders) {
    ScriptedRelay relay;
    std::vector<std::string> failures;
    {
        // The inner scope destroys the mailer before the test reads the failures its callback has
        // collected.
        SmtpMailer mailer({relay.Url(), "", "", "Brinefleet <no-reply@example.com>"},
                          [&](const std::string& line) { failures.push_back(line); });
        mailer.Send("ivy@example.com", "Your Brinefleet password", "Open this link:\r\nhttps://x/reset\r\n");
        // A line break in the recipient would add a header of its own. This must throw to the
        // caller and, as the last check shows, leave no line in the failure log.
        EXPECT_THROW(mailer.Send("ivy@example.com\r\nBcc: all@example.com", "s", "b"), std::runtime_error);
    }
    const auto dialogue = relay.Dialogue();
    EXPECT_NE(dialogue.find("MAIL FROM:<no-reply@example.com>"), std::string::npos) << dialogue;
    EXPECT_NE(dialogue.find("RCPT TO:<ivy@example.com>"), std::string::npos) << dialogue;
    // The line breaks on both sides make this match a whole header line and not a part of another
    // one.
    EXPECT_NE(dialogue.find("\r\nTo: ivy@example.com\r\n"), std::string::npos) << dialogue;
    EXPECT_NE(dialogue.find("\r\nSubject: Your Brinefleet password\r\n"), std::string::npos);
    EXPECT_NE(dialogue.find("https://x/reset"), std::string::npos);
    // The message is built only when the check fails, so front is not called on an empty vector.
    EXPECT_TRUE(failures.empty()) << failures.front();
}

TEST(SmtpMailer, AnUnreachableRelayIsLoggedNotThrown) {
    std::vector<std::string> failures;
    {
        SmtpMailer mailer({"smtp://127.0.0.1:1", "", "", "no-reply@example.com"},
                          [&](const std::string& line) { failures.push_back(line); });
        // Send has to return normally here, since an escaping exception would fail the test; the
        // failure shows only as the one logged line, which must not contain the mail's body.
        mailer.Send("ivy@example.com", "s", "secret-link-body");
    }
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].find("secret-link-body"), std::string::npos);
}

} // namespace
} // namespace bfs
