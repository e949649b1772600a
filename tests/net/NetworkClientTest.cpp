#include "net/NetworkClient.h"
#include "platform/Configuration.h"
#include "platform/headless/RecordingLog.h"
#include "support/HttpsTestServer.h"
#include "support/NetworkClientSpy.h"
#include "support/SilentTcpListener.h"
#include "support/StalledTlsPeer.h"
#include "support/TlsTestServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace bf {
namespace {

using namespace std::chrono_literals;
using Strings = std::vector<std::string>;

const std::string Bom = "\xEF\xBB\xBF";
const Strings StreamEnded = {"data is null?!?!", "?"};

// A client connected to a fresh loopback server, with the server's side of the connection.
struct Connected {
    RecordingLog log;
    TlsTestServer server;
    std::unique_ptr<NetworkClient> client;
    std::shared_ptr<TlsTestServer::Connection> peer;

    Connected() {
        client = std::make_unique<NetworkClient>(server.ClientOptions(), log);
        peer = server.NextConnection();
        if (!peer || !peer->WaitForHandshake()) {
            throw std::runtime_error("the test server did not get the connection");
        }
    }
};

TEST(NetworkClient, OptionsComeFromTheConfiguration) {
    RecordingLog log;
    auto configuration = Configuration::Defaults();
    const auto defaults = NetworkClient::Options::FromConfiguration(configuration, log);
    EXPECT_EQ(defaults.port, 8085);
    EXPECT_EQ(defaults.connectTimeout, 10s);

    configuration.Set(Configuration::ServerHost, "game.example");
    configuration.Set(Configuration::ServerPort, "9000");
    configuration.Set(Configuration::ServerThumbprint, "ABCDEF");
    configuration.Set(Configuration::ServerConnectTimeoutSeconds, "2.5");
    const auto options = NetworkClient::Options::FromConfiguration(configuration, log);
    EXPECT_EQ(options.host, "game.example");
    EXPECT_EQ(options.port, 9000);
    EXPECT_EQ(options.thumbprint, "ABCDEF");
    EXPECT_EQ(options.connectTimeout, 2500ms);
    EXPECT_EQ(options.writeTimeout, 10s);
    EXPECT_TRUE(log.Lines().empty());
}

TEST(NetworkClient, TimeLimitsOutsideTheirRangeKeepTheDefaults) {
    RecordingLog log;
    auto configuration = Configuration::Defaults();
    configuration.Set(Configuration::ServerConnectTimeoutSeconds, "1e300");
    configuration.Set(Configuration::ServerWriteTimeoutSeconds, "9.3e12");
    const auto options = NetworkClient::Options::FromConfiguration(configuration, log);
    EXPECT_EQ(options.connectTimeout, 10s);
    EXPECT_EQ(options.writeTimeout, 10s);
    EXPECT_EQ(log.Count("server.connect_timeout_seconds"), 1);
    EXPECT_EQ(log.Count("server.write_timeout_seconds"), 1);
}

TEST(NetworkClient, SendsToAServerThatStopsReadingNeverWaitAndTheWriterLosesTheConnection) {
    RecordingLog log;
    test::StalledTlsPeer peer;
    auto options = peer.ClientOptions();
    options.writeTimeout = 2s;
    options.sendQueueBytes = 64 * 1024 * 1024;
    NetworkClient client(options, log);
    NetworkClientSpy spy(client);
    ASSERT_TRUE(peer.WaitForHandshake());
    peer.Greet();
    ASSERT_TRUE(spy.WaitForLines(1));

    // 16 MiB of chat is far more than the sockets hold but within the send queue: every send still
    // returns at once (a send that waited for the socket would take the whole write time limit).
    const std::string line = "CHAT " + std::string(64 * 1024, 'x');
    std::chrono::duration<double> longest{0};
    const auto sendingStarted = std::chrono::steady_clock::now();
    for (int sent = 0; sent < 256; ++sent) {
        const auto start = std::chrono::steady_clock::now();
        client.SendMessage(line);
        longest = std::max<std::chrono::duration<double>>(longest, std::chrono::steady_clock::now() - start);
    }
    EXPECT_LT(longest.count(), 0.5) << "a send waited for the network";
    // A loaded machine may take longer than the time limit to queue it all; only a loss told before
    // the limit has passed is wrong.
    if (std::chrono::steady_clock::now() - sendingStarted < options.writeTimeout) {
        EXPECT_TRUE(spy.Notices().empty()) << "lost before the write time limit";
    }

    // The writer gives up at its time limit; the loss is told as for a failed read.
    ASSERT_TRUE(spy.WaitForNotices(2, 10s));
    const auto notices = spy.Notices();
    EXPECT_NE(notices[0].find("write timed out"), std::string::npos) << notices[0];
    EXPECT_EQ(notices[1], "?");
    client.SendMessage("RING"); // dropped at once on the closed connection
    EXPECT_TRUE(log.Contains("connection closed, line dropped"));
}

TEST(NetworkClient, ASendQueueOverItsLimitLosesTheConnection) {
    RecordingLog log;
    test::StalledTlsPeer peer;
    auto options = peer.ClientOptions();
    options.sendQueueBytes = 256 * 1024;
    NetworkClient client(options, log);
    NetworkClientSpy spy(client);
    ASSERT_TRUE(peer.WaitForHandshake());
    const std::string line = "CHAT " + std::string(16 * 1024, 'x');
    for (int sent = 0; sent < 4000 && !log.Contains("send queue full"); ++sent) {
        client.SendMessage(line);
    }
    ASSERT_TRUE(spy.WaitForNotices(2));
    EXPECT_NE(spy.Notices()[0].find("send queue full"), std::string::npos) << spy.Notices()[0];
}

TEST(NetworkClient, LinesTravelBothWaysWithTheByteOrderMarkFirst) {
    Connected c;
    NetworkClientSpy spy(*c.client);

    c.client->SendMessage("AUTH player@example.test 1.2.3 ios");
    c.client->SendMessage("FIND_MATCH");
    c.client->SendMessage("");
    const std::string sent = Bom + "AUTH player@example.test 1.2.3 ios\nFIND_MATCH\n\n";
    EXPECT_EQ(c.peer->WaitForBytes(sent.size()), sent);

    // The server's own mark is skipped; every terminator form ends a line.
    c.peer->Send(Bom + "PING\nSHOOTING_STARTS YOU_FIRST\r\nCHAT bob:hi\rA  B\n\nLAST\n");
    ASSERT_TRUE(spy.WaitForLines(6));
    EXPECT_EQ(spy.LineTexts(),
              (Strings{"PING", "SHOOTING_STARTS YOU_FIRST", "CHAT bob:hi", "A  B", "", "LAST"}));
    const auto lines = spy.Lines();
    EXPECT_EQ(lines[0].argsString(), "PING");
    EXPECT_TRUE(lines[0].arguments().empty());
    EXPECT_EQ(lines[3].arguments(), (Strings{"", "B"}));
    EXPECT_TRUE(spy.Notices().empty());
    EXPECT_FALSE(c.log.Contains("player@example.test")); // sent lines stay out of the log
}

TEST(NetworkClient, KeptLinesGoOutOnceInOrderAheadOfLaterLines) {
    RecordingLog log;
    TlsTestServer server;
    Strings kept;
    // Sent right after creation, before the reader thread has necessarily set up: they are kept
    // and written by the reader, or written at once, and either way appear exactly like this.
    NetworkClient client(server.ClientOptions(), log);
    NetworkClientSpy spy(client);
    for (int i = 0; i < 200; ++i) {
        kept.push_back("EARLY " + std::to_string(i));
        client.SendMessage(kept.back());
    }
    auto peer = server.NextConnection();
    ASSERT_TRUE(peer);
    peer->SendLine("READY");
    ASSERT_TRUE(spy.WaitForLines(1)); // the reader runs, so its streams are set up
    client.SendMessage("LATER");

    std::string expected = Bom;
    for (const auto& line : kept) {
        expected += line + "\n";
    }
    expected += "LATER\n";
    EXPECT_EQ(peer->WaitForBytes(expected.size()), expected);
}

TEST(NetworkClient, OnlyTheExactThumbprintIsAccepted) {
    TlsTestServer server;
    const std::string right = server.Thumbprint();
    std::string lowercase = right;
    for (auto& ch : lowercase) {
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
    std::string oneDigitOff = right;
    oneDigitOff.back() = oneDigitOff.back() == '0' ? '1' : '0';
    ASSERT_NE(lowercase, right) << "the thumbprint should hold a letter";

    for (const auto& wrong : {lowercase, oneDigitOff, std::string(), right.substr(0, 39)}) {
        RecordingLog log;
        auto options = server.ClientOptions();
        options.thumbprint = wrong;
        testing::internal::CaptureStdout();
        try {
            NetworkClient client(options, log);
            ADD_FAILURE() << "connected with thumbprint '" << wrong << "'";
        } catch (const NetworkClient::ConnectError& error) {
            EXPECT_EQ(error.Step(), NetworkClient::ConnectStep::CertificatePin) << error.what();
            EXPECT_NE(std::string(error.what()).find("certificate pin"), std::string::npos) << error.what();
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Certificate thumbprint mismatch!\n");
        auto peer = server.NextConnection();
        ASSERT_TRUE(peer);
        EXPECT_FALSE(peer->WaitForHandshake());
    }

    RecordingLog log;
    NetworkClient client(server.ClientOptions(), log);
    EXPECT_TRUE(log.Contains("connected to 127.0.0.1:"));
}

TEST(NetworkClient, CreationFailuresNameTheStep) {
    test::SilentTcpListener silent;
    struct Case {
        const char* name;
        std::string host;
        int port;
        NetworkClient::ConnectStep step;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"unknown host", "no-such-host.invalid", 8085, NetworkClient::ConnectStep::Resolve, "resolve failed"},
        {"nothing listening", "127.0.0.1", test::HttpsTestServer::UnusedPort(),
         NetworkClient::ConnectStep::Connect, "connect failed"},
        {"no handshake answer", "127.0.0.1", silent.Port(), NetworkClient::ConnectStep::TimeLimit,
         "time limit failed"},
    };
    for (const auto& c : cases) {
        RecordingLog log;
        NetworkClient::Options options{c.host, c.port, TlsTestServer::TestCertificate().thumbprint, 300ms};
        const auto start = std::chrono::steady_clock::now();
        try {
            NetworkClient client(options, log);
            ADD_FAILURE() << c.name << ": connected";
        } catch (const NetworkClient::ConnectError& error) {
            EXPECT_EQ(error.Step(), c.step) << c.name << ": " << error.what();
            EXPECT_NE(std::string(error.what()).find(c.text), std::string::npos) << error.what();
        }
        // The limit holds the caller no longer than asked (with room for a slow machine).
        EXPECT_LT(std::chrono::steady_clock::now() - start, 3s) << c.name;
    }
}

TEST(NetworkClient, ServerEndingTheStreamDeliversTheHalfLineThenBothNotices) {
    Connected c;
    NetworkClientSpy spy(*c.client);
    c.peer->Send("WHOLE\nHALF");
    c.peer->Close();
    ASSERT_TRUE(spy.WaitForNotices(2));
    EXPECT_EQ(spy.LineTexts(), (Strings{"WHOLE", "HALF"}));
    c.client.reset(); // joins the reader: nothing more can come
    EXPECT_EQ(spy.Notices(), StreamEnded);
}

TEST(NetworkClient, ServerEndingALongStreamDeliversEveryLineBeforeTheNotices) {
    // Far more than one read of the reader: when the end arrives, part of the stream may already be
    // held by the TLS session rather than the socket, and it must still come out whole.
    Connected c;
    NetworkClientSpy spy(*c.client);
    std::string stream;
    constexpr int lineCount = 20'000;
    for (int i = 0; i < lineCount; ++i) {
        stream += "LINE " + std::to_string(i) + "\n";
    }
    c.peer->Send(std::move(stream));
    c.peer->Close();
    ASSERT_TRUE(spy.WaitForNotices(2));
    c.client.reset();
    const auto lines = spy.LineTexts();
    ASSERT_EQ(lines.size(), std::size_t{lineCount});
    EXPECT_EQ(lines.back(), "LINE " + std::to_string(lineCount - 1));
    EXPECT_EQ(spy.Notices(), StreamEnded);
}

TEST(NetworkClient, ServerClosingWithoutCloseNotifyIsAnEndNotAnError) {
    // A bare TCP close is an orderly end: the reader either reads the end ("data is null?!?!", "?")
    // or, when the close lands just before its connection test, sees it there ("?"). It must not
    // report a truncated TLS stream as a read error.
    Connected c;
    NetworkClientSpy spy(*c.client);
    c.peer->SendLine("HELLO");
    ASSERT_TRUE(spy.WaitForLines(1)); // the reader is past its start and about to wait
    c.peer->CloseWithoutNotify();
    ASSERT_TRUE(spy.WaitForNotice("?")); // the last notice of either order
    c.client.reset();
    const auto notices = spy.Notices();
    EXPECT_TRUE(notices == StreamEnded || notices == Strings{"?"}) << testing::PrintToString(notices);
}

TEST(NetworkClient, CloseFoundByTheConnectionTestRaisesOnlyTheLostNotice) {
    RecordingLog log;
    TlsTestServer server;
    std::promise<void> entered;
    std::promise<void> closed;
    auto closedFuture = closed.get_future().share();
    NetworkClient client(server.ClientOptions(), log);
    // The handler holds the reader on the first line until the server has closed, so the next thing
    // the reader does is the connection test, which sees the close before any read.
    NetworkClientSpy spy(client, [&entered, closedFuture](const NetworkEventArgsBase&) {
        entered.set_value();
        closedFuture.wait();
    });
    auto peer = server.NextConnection();
    ASSERT_TRUE(peer && peer->WaitForHandshake());
    peer->SendLine("FIRST");
    entered.get_future().wait();
    peer->CloseWithoutNotify();
    ASSERT_TRUE(peer->WaitUntilDone());
    closed.set_value();
    ASSERT_TRUE(spy.WaitForNotices(1));
    EXPECT_EQ(spy.LineTexts(), Strings{"FIRST"});
    EXPECT_EQ(spy.Notices(), Strings{"?"});
}

TEST(NetworkClient, ReadErrorRaisesItsMessageThenTheLostNotice) {
    Connected c;
    NetworkClientSpy spy(*c.client);
    c.peer->SendLine("BEFORE");
    c.peer->SendRaw("this is not a TLS record\n");
    ASSERT_TRUE(spy.WaitForNotices(2));
    c.client.reset();
    const auto notices = spy.Notices();
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_NE(notices[0], "?");
    EXPECT_NE(notices[0], "data is null?!?!");
    EXPECT_FALSE(notices[0].empty());
    EXPECT_EQ(notices[1], "?");
    EXPECT_EQ(spy.LineTexts(), Strings{"BEFORE"});
}

TEST(NetworkClient, LinesUpTo1MiBArriveLongerOnesEndTheConnection) {
    constexpr std::size_t MiB = std::size_t{1} << 20;
    for (const std::size_t length : {MiB - 1, MiB}) {
        Connected c;
        NetworkClientSpy spy(*c.client);
        c.peer->SendLine(std::string(length, 'x'));
        c.peer->SendLine("AFTER");
        ASSERT_TRUE(spy.WaitForLines(2)) << length;
        EXPECT_EQ(spy.Lines()[0].Command().size(), length);
        EXPECT_TRUE(spy.Notices().empty());
    }

    Connected c;
    NetworkClientSpy spy(*c.client);
    c.peer->Send(std::string(MiB + 1, 'x')); // no terminator, and the server keeps the connection open
    ASSERT_TRUE(spy.WaitForNotices(2));
    EXPECT_EQ(spy.LineCount(), 0u);
    EXPECT_EQ(spy.Notices(), (Strings{"line longer than 1048576 bytes without a terminator", "?"}));
    EXPECT_TRUE(c.peer->WaitForPeerClose()); // the client hung up
}

TEST(NetworkClient, LinesHoldingCrOrLfAreRefused) {
    Connected c;
    c.client->SendMessage("CHAT bob:x\nGIVE_UP");
    c.client->SendMessage("AUTH a secret-session\r1 ios");
    c.client->SendMessage("FIND_MATCH");
    // The refused lines never reach the wire, not even in part, and the first line that does still
    // carries the mark.
    const std::string expected = Bom + "FIND_MATCH\n";
    EXPECT_EQ(c.peer->WaitForBytes(expected.size()), expected);
    EXPECT_EQ(c.log.Count("refused"), 2);
    EXPECT_FALSE(c.log.Contains("secret-session"));
}

TEST(NetworkClient, AFailingWriteLosesTheConnectionWithoutEndingTheProcess) {
    RecordingLog log;
    TlsTestServer server;
    std::promise<void> held;
    std::promise<void> release;
    auto releaseFuture = release.get_future().share();
    NetworkClient client(server.ClientOptions(), log);
    // The reader is held in a handler, so it cannot notice the close and mark the connection down;
    // the writer then meets the reset connection (EPIPE, which must not become SIGPIPE).
    NetworkClientSpy spy(client, [&held, releaseFuture](const NetworkEventArgsBase&) {
        held.set_value();
        releaseFuture.wait();
    });
    auto peer = server.NextConnection();
    ASSERT_TRUE(peer && peer->WaitForHandshake());
    peer->SendLine("HOLD");
    held.get_future().wait();
    peer.reset(); // closes the server's socket outright

    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!log.Contains("write failed") && std::chrono::steady_clock::now() < deadline) {
        client.SendMessage("SHOOT 1 2");
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(log.Contains("write failed"));
    release.set_value();
    ASSERT_TRUE(spy.WaitForNotices(2));
    EXPECT_NE(spy.Notices()[0].find("write failed"), std::string::npos) << spy.Notices()[0];
    EXPECT_EQ(spy.Notices()[1], "?");
}

TEST(NetworkClient, HandlerFailureEndsTheReaderWithTheLostNotice) {
    RecordingLog log;
    TlsTestServer server;
    NetworkClient client(server.ClientOptions(), log);
    NetworkClientSpy spy(client, [](const NetworkEventArgsBase& e) {
        if (e.Command() == "BOOM") {
            throw std::runtime_error("handler failed");
        }
    });
    auto peer = server.NextConnection();
    ASSERT_TRUE(peer && peer->WaitForHandshake());
    peer->Send("BOOM\nNEVER\n");
    ASSERT_TRUE(spy.WaitForNotices(1));
    EXPECT_TRUE(peer->WaitForPeerClose());
    EXPECT_EQ(spy.Notices(), Strings{"?"});
    EXPECT_EQ(spy.LineCount(), 0u); // the failing line is not recorded, the next never read
    EXPECT_TRUE(log.Contains("handler failed"));
}

TEST(NetworkClient, DisconnectRaisesNoNoticeAndDropsLaterLines) {
    Connected c;
    NetworkClientSpy spy(*c.client);
    c.client->SendMessage("BEFORE");
    ASSERT_EQ(c.peer->ReadLine(), Bom + "BEFORE");
    c.client->Disconnect();
    EXPECT_TRUE(c.peer->WaitForPeerClose());
    EXPECT_NO_THROW(c.client->SendMessage("AFTER"));
    c.client->Disconnect(); // twice is harmless
    c.client.reset();       // joins the reader: every notice it would raise is raised by now
    EXPECT_TRUE(spy.Notices().empty());
    EXPECT_FALSE(c.peer->ReadLine(100ms));
}

TEST(NetworkClient, DisconnectWhileTheServerIsSendingRaisesNothing) {
    for (const bool closeAfterwards : {false, true}) {
        Connected c;
        std::atomic<int> received{0};
        NetworkClientSpy spy(*c.client, [&](const NetworkEventArgsBase&) { ++received; });
        std::string stream;
        for (int i = 0; i < 200000; ++i) {
            stream += "OPPONENT_SHOT_RESULT True 3 4 False 0 0 0 " + std::to_string(i) + "\n";
        }
        stream += "HALF A LINE";
        c.peer->Send(std::move(stream));
        ASSERT_TRUE(spy.WaitForLines(1000));
        c.client->Disconnect(); // in the middle of the stream, the reader busy
        if (closeAfterwards) {
            c.peer->Close(); // whatever the reader meets next stays silent
        }
        c.client.reset();
        EXPECT_TRUE(spy.Notices().empty());
        EXPECT_LT(received.load(), 200001);
    }
}

TEST(NetworkClient, WritesFromTheMainThreadWhileTheServerStreams) {
    Connected c;
    constexpr int ServerLines = 100000;
    constexpr int ClientLines = 5000;
    std::atomic<int> nextExpected{0};
    std::atomic<bool> inOrder{true};
    NetworkClientSpy spy(*c.client, [&](const NetworkEventArgsBase& e) {
        if (e.arguments().size() != 2 || e.arguments()[1] != std::to_string(nextExpected++)) {
            inOrder = false;
        }
    });
    std::string stream;
    for (int i = 0; i < ServerLines; ++i) {
        stream += "MY_SHOT_RESULT x" + std::string(20, 'y') + " " + std::to_string(i) + "\n";
    }
    c.peer->Send(std::move(stream));
    for (int i = 0; i < ClientLines; ++i) {
        c.client->SendMessage("SHOOT " + std::to_string(i % 10) + " " + std::to_string(i));
    }
    ASSERT_TRUE(spy.WaitForLines(ServerLines, 30s));
    EXPECT_TRUE(inOrder);
    for (int i = 0; i < ClientLines; ++i) {
        const auto line = c.peer->ReadLine();
        ASSERT_TRUE(line) << i;
        ASSERT_EQ(*line, (i == 0 ? Bom : "") + "SHOOT " + std::to_string(i % 10) + " " + std::to_string(i));
    }
    EXPECT_TRUE(spy.Notices().empty());
}

} // namespace
} // namespace bf
