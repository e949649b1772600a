/*
 * Drives DB against a local HTTPS server and checks what goes over the wire, what comes back in
 * WebResponse and what is written to the log. A test sets the server's reply or handler, posts
 * through a DbCaller and runs frames until that caller holds a response, since replies arrive at a
 * later frame. Configuration changed between requests takes effect on the next one, which the
 * certificate and time limit tests rely on. The later tests run many callers at once and end some
 * routines early, using HttpMulti::Shared().Running() to see when no exchange is left.
 */
#include "AccountTestSupport.h"
#include "account/HttpExchange.h"
#include "account/HttpMulti.h"
#include "account/ReplyMask.h"
#include "support/SilentTcpListener.h"

#include <curl/curl.h>

#include <chrono>

namespace bf::test {
namespace {

class DBTest : public AccountTest {
protected:
    // Built by a lambda called on the spot, which can use engine, db and server because the base
    // fixture is complete by then. The frame stepped here gives the component its first frame
    // before a test posts through it.
    DbCaller& caller = [this]() -> DbCaller& {
        auto& component = engine.scene.CreateObject("Caller").AddComponent<DbCaller>();
        component.db = &db;
        engine.Step();
        return component;
    }();

    // Callers on objects of their own beside `caller`, each posting through db, after their first frame.
    std::vector<DbCaller*> MoreCallers(int count) {
        // The pointers stay usable for the whole test because the scene owns the components; the
        // vector only refers to them.
        std::vector<DbCaller*> callers;
        for (int i = 0; i < count; ++i) {
            auto& component =
                engine.scene.CreateObject("Caller" + std::to_string(i)).AddComponent<DbCaller>();
            component.db = &db;
            callers.push_back(&component);
        }
        engine.Step();
        return callers;
    }

    // Posts and runs frames until the response has arrived.
    const WebResponse& PostAndWait(const std::string& url, WebForm form = {}) {
        // Waits for a value to be present, not for a new one: a test that posts twice has to reset
        // caller.response in between, or the wait ends at once on the old reply. The returned
        // reference points into caller.response, so it must not be used after that reset.
        caller.Post(url, std::move(form));
        EXPECT_TRUE(StepUntil([&] { return caller.response.has_value(); }));
        return *caller.response;
    }

    std::string Url(const std::string& path = "/echo.php") const { return server.BaseUrl() + path; }
};

// Pins the exact encoding: a space becomes "+", the two bytes of "\xC3\xA9" become %C3%A9, "~" and
// "!" are escaped, and "*", "-", "." and "_" stay as they are. Adding "zeta" a second time
// replaces its value but keeps its first place, and a field with no value is sent like an empty
// one.
TEST_F(DBTest, FieldsArriveInTheCallersOrderFormEncodedInUtf8) {
    WebForm form;
    form.AddField("zeta", std::string("a b&c=d+e"));
    form.AddField("alpha", std::string("caf\xC3\xA9 ~*-._!"));
    form.AddField("empty", std::string());
    form.AddField("absent", std::nullopt);
    form.AddField("zeta", std::string("replaced, first place kept"));
    PostAndWait(Url("/order.php"), std::move(form));

    ASSERT_EQ(server.RequestCount(), 1);
    const auto request = server.Requests().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/order.php");
    EXPECT_EQ(request.headers.at("content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(request.body, "zeta=replaced%2C+first+place+kept&alpha=caf%C3%A9+%7E*-._%21&empty=&absent=");
    EXPECT_EQ(request.Fields(), (Fields{{"zeta", "replaced, first place kept"},
                                        {"alpha", "caf\xC3\xA9 ~*-._!"},
                                        {"empty", ""},
                                        {"absent", ""}}));

    // Names are escaped as well as values; otherwise "a&b=c" would read as two fields.
    WebForm reserved;
    reserved.AddField("a&b=c", std::string("x&y=z"));
    EXPECT_EQ(reserved.Encode(), "a%26b%3Dc=x%26y%3Dz");
}

// A form without fields still goes out as a POST with an explicit length of 0, and does not turn
// into a GET.
TEST_F(DBTest, AFormWithoutFieldsIsPostedWithAnEmptyBody) {
    server.ReplyWith({200, "OK", "{\"ok\":true}", false});
    const auto& response = PostAndWait(Url());
    const auto request = server.Requests().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.headers.at("content-length"), "0");
    EXPECT_EQ(request.body, "");
    EXPECT_EQ(response.Text, "{\"ok\":true}");
    EXPECT_FALSE(response.Error);
}

TEST_F(DBTest, GetRequestsTheAddressWithoutABody) {
    caller.Get(Url("/plain?x=1"));
    ASSERT_TRUE(StepUntil([&] { return caller.response.has_value(); }));
    EXPECT_EQ(server.Requests().front().method, "GET");
    EXPECT_EQ(server.Requests().front().path, "/plain?x=1");
    // "{}" is what the server answers here without a reply having been set.
    EXPECT_EQ(caller.response->Text, "{}");
}

// The boundary lies between 399, which counts as success, and 400, which fails. In both cases Text
// keeps the raw body, session included; only the log line differs, as a failure logs the status
// and reason and leaves the body out.
TEST_F(DBTest, StatusesOf400AndAboveGiveCodeBlankReasonAndKeepTheBody) {
    struct Case {
        int status;
        std::string reason;
        std::optional<std::string> error;
    };
    const std::vector<Case> cases{
        {500, "Internal Server Error", "500 Internal Server Error"},
        {404, "Not Found", "404 Not Found"},
        {503, "Down For Maintenance", "503 Down For Maintenance"},
        {400, "", "400 Bad Request"}, // no phrase on the wire: the standard one
        {399, "Odd", std::nullopt},
        {302, "Found", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        // Both have to be cleared for each case: the response so that the wait is for the new
        // reply, the log so that exactly one "WWW " line is expected.
        caller.response.reset();
        engine.platform.log.Clear();
        server.ReplyWith({c.status, c.reason, "{\"hasError\":true,\"session\":\"s3cr3t\"}", false});
        const auto& response = PostAndWait(Url());
        EXPECT_EQ(response.Error, c.error);
        EXPECT_EQ(response.Text, "{\"hasError\":true,\"session\":\"s3cr3t\"}");
        ASSERT_EQ(engine.platform.log.Count("WWW "), 1);
        const auto line = Lines().back();
        if (c.error) {
            EXPECT_EQ(line, "WWW Error: " + *c.error);
        } else {
            EXPECT_EQ(line, "WWW Ok!: {\"hasError\":true,\"session\":\"***\"} url:" + Url());
        }
    }
}

// The limit is 1 << 20 = 1048576 bytes and is inclusive. One byte more fails, and so does a body
// 64 times as large; the text is then empty instead of cut off at the limit.
TEST_F(DBTest, AReplyBodyOver1MiBIsAFailureAndOneOfExactly1MiBArrives) {
    constexpr std::size_t Limit = std::size_t{1} << 20;
    for (const std::size_t size : {Limit, Limit + 1, 64 * Limit}) {
        SCOPED_TRACE(size);
        caller.response.reset();
        server.ReplyWith({200, "OK", std::string(size, ' '), false});
        const auto& response = PostAndWait(Url());
        if (size <= Limit) {
            EXPECT_FALSE(response.Error);
            EXPECT_EQ(response.Text.size(), size);
        } else {
            EXPECT_EQ(response.Error, "The reply is larger than 1048576 bytes.");
            EXPECT_EQ(response.Text, "");
        }
    }
}

TEST_F(DBTest, ARefusedConnectionGivesTheTransportTextAndAnEmptyText) {
    const auto& response =
        PostAndWait("https://127.0.0.1:" + std::to_string(HttpsTestServer::UnusedPort()) + "/x");
    ASSERT_TRUE(response.Error);
    // The first letter is left out so that "Connect" and "connect" both match.
    EXPECT_NE(response.Error->find("onnect"), std::string::npos) << *response.Error;
    EXPECT_EQ(response.Text, "");
    EXPECT_EQ(Lines().back(), "WWW Error: " + *response.Error);
}

// The session value holds an escaped quote, so masking must run on to the real closing quote;
// stopping at the first one would leave def in the log. The spacing around the colon is kept,
// which shows that the text is masked in place and not written out anew from parsed JSON.
TEST_F(DBTest, SuccessfulRepliesAreLoggedMaskedWithTheAddress) {
    server.ReplyWith({200, "OK", "{\"session\" : \"abc\\\"def\", \"points\":5}", false});
    const auto& response = PostAndWait(Url("/login.php"));
    EXPECT_EQ(response.Text, "{\"session\" : \"abc\\\"def\", \"points\":5}");
    EXPECT_EQ(response.MaskedText, "{\"session\" : \"***\", \"points\":5}");
    EXPECT_EQ(Lines().back(), "WWW Ok!: {\"session\" : \"***\", \"points\":5} url:" + Url("/login.php"));
}

TEST_F(DBTest, AnEmptySuccessfulReplyLogsNothingBetweenPrefixAndAddress) {
    server.ReplyWith({200, "OK", "", false});
    const auto& response = PostAndWait(Url());
    EXPECT_FALSE(response.Error);
    EXPECT_EQ(response.Text, "");
    // Two spaces follow the colon: one ends the prefix, the other begins " url:".
    EXPECT_EQ(Lines().back(), "WWW Ok!:  url:" + Url());
}

// The quote in the password goes into the reply unescaped, so the body is not valid JSON and
// masking cannot depend on parsing it. AddSecretField is what marks the value to be hidden; Text
// still carries it for the caller.
TEST_F(DBTest, SecretFieldsEchoedByTheServerNeverReachTheLog) {
    server.SetHandler([](const HttpsTestServer::Request& request) {
        return HttpsTestServer::Reply{500, "Internal Server Error",
                                      "{\"error\":\"bad password " + request.Field("password") + "\"}",
                                      false};
    });
    WebForm form;
    form.AddField("email", std::string("a@b.c"));
    form.AddSecretField("password", std::string("hunter2/\"x"));
    const auto& response = PostAndWait(Url(), std::move(form));
    EXPECT_NE(response.Text.find("hunter2"), std::string::npos);
    EXPECT_EQ(response.MaskedText.find("hunter2"), std::string::npos) << response.MaskedText;
    for (const auto& line : Lines()) {
        EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
    }
}

TEST_F(DBTest, CertificatesAreVerifiedAndOnlyHttpsIsFetched) {
    engine.platform.configuration.Set(Configuration::HttpCaBundle, "");
    // The test server's bundle is no longer configured, so the handshake fails and the server
    // counts no request.
    const auto& untrusted = PostAndWait(Url());
    ASSERT_TRUE(untrusted.Error);
    EXPECT_NE(untrusted.Error->find("certificate"), std::string::npos) << *untrusted.Error;
    EXPECT_EQ(server.RequestCount(), 0);

    // From here on untrusted refers to a response that is gone. The bundle is put back so that the
    // next failure can only come from the http address.
    caller.response.reset();
    engine.platform.configuration.Set(Configuration::HttpCaBundle, HttpsTestServer::CaBundlePath());
    caller.Post("http://127.0.0.1:" + std::to_string(server.Port()) + "/x", {});
    // Even a request refused at once is answered at a later frame, never inside the call.
    EXPECT_FALSE(caller.response);
    ASSERT_TRUE(StepUntil([&] { return caller.response.has_value(); }));
    EXPECT_TRUE(caller.response->Error);
    EXPECT_EQ(server.RequestCount(), 0);
}

// The last value of the reply, true, makes the server hold back its answer, so only the total
// limit of 0.3 s can end the exchange. The lower bound of 0.25 s shows that it did wait, and the
// upper one of 5 s that the default of 30 s was not used.
TEST_F(DBTest, AReplyThatNeverComesEndsAtTheTotalLimitAsAConnectionFailure) {
    engine.platform.configuration.Set(Configuration::HttpTotalTimeoutSeconds, "0.3");
    server.ReplyWith({200, "OK", "", true});
    const auto start = std::chrono::steady_clock::now();
    const auto& response = PostAndWait(Url());
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(response.Error);
    EXPECT_NE(response.Error->find("timed out"), std::string::npos) << *response.Error;
    EXPECT_EQ(response.Text, "");
    EXPECT_GE(waited, 0.25);
    EXPECT_LT(waited, 5.0);
    EXPECT_EQ(Lines().back(), "WWW Error: " + *response.Error);
}

// The total limit is set to 20 s so that an end within 5 s can only be due to the connect limit of
// 0.2 s.
TEST_F(DBTest, AHandshakeThatNeverEndsStopsAtTheConnectLimit) {
    SilentTcpListener silent;
    engine.platform.configuration.Set(Configuration::HttpConnectTimeoutSeconds, "0.2");
    engine.platform.configuration.Set(Configuration::HttpTotalTimeoutSeconds, "20");
    const auto start = std::chrono::steady_clock::now();
    const auto& response = PostAndWait("https://127.0.0.1:" + std::to_string(silent.Port()) + "/x");
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(response.Error);
    EXPECT_NE(response.Error->find("timeout"), std::string::npos) << *response.Error;
    EXPECT_LT(waited, 5.0);
}

// A limit that is not a usable positive number falls back to its default, 10 s to connect and 30 s
// in total, and the log names the rejected setting. 1e300 is a valid number but far too large to
// hold as milliseconds, so it falls back too. Fractions count: 2.5 gives 2500.
TEST_F(DBTest, LimitsOfZeroOrGarbageKeepTheDefaults) {
    engine.platform.configuration.Set(Configuration::HttpConnectTimeoutSeconds, "0");
    engine.platform.configuration.Set(Configuration::HttpTotalTimeoutSeconds, "soon");
    EXPECT_EQ(db.Options().connectTimeoutMillis, 10000);
    EXPECT_EQ(db.Options().totalTimeoutMillis, 30000);
    // Options() has run twice by now, yet each rejected value stands in the log once.
    EXPECT_EQ(engine.platform.log.Count("Configuration: http.connect_timeout_seconds = \"0\""), 1);
    EXPECT_EQ(engine.platform.log.Count("Configuration: http.total_timeout_seconds = \"soon\""), 1);
    engine.platform.configuration.Set(Configuration::HttpConnectTimeoutSeconds, "1e300");
    EXPECT_EQ(db.Options().connectTimeoutMillis, 10000);
    engine.platform.configuration.Set(Configuration::HttpTotalTimeoutSeconds, "2.5");
    EXPECT_EQ(db.Options().totalTimeoutMillis, 2500);
}

// Each caller holds a single response, so eight overlapping requests need eight callers. The
// server sends back the n it received, so a reply handed to the wrong caller shows up as a wrong
// number.
TEST_F(DBTest, OverlappingExchangesEachGetTheirOwnReply) {
    server.SetHandler([](const HttpsTestServer::Request& request) {
        return HttpsTestServer::Reply{200, "OK", "{\"n\":" + request.Field("n") + "}", false};
    });
    const auto callers = MoreCallers(8);
    for (int i = 0; i < 8; ++i) {
        WebForm form;
        form.AddField("n", std::to_string(i));
        callers[i]->Post(Url(), std::move(form));
    }
    ASSERT_TRUE(StepUntil([&] {
        return std::all_of(callers.begin(), callers.end(), [](auto* c) { return c->response.has_value(); });
    }));
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(callers[i]->response->Text, "{\"n\":" + std::to_string(i) + "}");
    }
}

// Deactivating the object ends its routine. The test first waits until the server has the request,
// so the exchange is certainly in flight when that happens; afterwards it must leave neither a
// response nor a log line.
TEST_F(DBTest, AnExchangeWhoseRoutineEndsEarlyIsAbandonedQuietly) {
    server.ReplyWith({200, "OK", "{}", true});
    caller.Post(Url(), {});
    ASSERT_TRUE(StepUntil([&] { return server.RequestCount() == 1; }));
    EXPECT_EQ(HttpMulti::Shared().Running(), 1);
    caller.Object().SetActive(false);
    engine.StepFrames(3);
    EXPECT_EQ(HttpMulti::Shared().Running(), 0);
    EXPECT_FALSE(caller.response);
    EXPECT_FALSE(Logged("WWW "));
}

// Exchanges run on the network thread while the frame loop starts, abandons and finishes them;
// under ThreadSanitizer this shows the hand-over both ways is safe. Abandoned ones report nothing
// and the others each get their own reply.
TEST_F(DBTest, ExchangesAbandonedWhileOthersFinishLeaveNothingBehind) {
    server.SetHandler([](const HttpsTestServer::Request& request) {
        return HttpsTestServer::Reply{200, "OK", "{\"echo\":\"" + request.body + "\"}", false};
    });
    const auto callers = MoreCallers(12);
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 12; ++i) {
            // Callers given up in the round before are still inactive and have to be switched on
            // again before they can post.
            callers[i]->Object().SetActive(true);
            WebForm form;
            // The numbers differ between rounds, as in 205 for caller 5 in round 2, so a late
            // reply from an earlier round cannot pass for the current one.
            form.AddField("n", std::to_string(round * 100 + i));
            callers[i]->response.reset();
            callers[i]->Post(Url(), std::move(form));
        }
        // Every third one is given up at once, some before the network thread has even begun it.
        for (int i = 0; i < 12; i += 3) {
            callers[i]->Object().SetActive(false);
        }
        // No further frame is run before the checks, so a count of zero has to mean that the
        // surviving callers already hold their responses.
        ASSERT_TRUE(StepUntil([&] { return HttpMulti::Shared().Running() == 0; }));
        for (int i = 0; i < 12; ++i) {
            if (i % 3 == 0) {
                EXPECT_FALSE(callers[i]->response);
            } else {
                ASSERT_TRUE(callers[i]->response);
                EXPECT_EQ(callers[i]->response->Text,
                          "{\"echo\":\"n=" + std::to_string(round * 100 + i) + "\"}");
            }
        }
    }
}

// The check on feature bits is separate from the running library, so both outcomes can be tested
// with made-up masks; the second one merely lacks CURL_VERSION_ASYNCHDNS.
TEST(HttpMulti, NameLookupsMustNotBlockTheFrame) {
    EXPECT_TRUE(HttpMulti::FeaturesHaveAsynchronousResolver(CURL_VERSION_ASYNCHDNS | CURL_VERSION_SSL));
    EXPECT_FALSE(HttpMulti::FeaturesHaveAsynchronousResolver(CURL_VERSION_SSL));
    // The libcurl this program runs with resolves asynchronously, so requests are sent at all.
    EXPECT_TRUE(HttpMulti::Shared().HasAsynchronousResolver()) << HttpMulti::Shared().Describe();
}

} // namespace
} // namespace bf::test
