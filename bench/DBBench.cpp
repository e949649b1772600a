// The request runner on loopback HTTPS: how long one form post takes, with frames stepped back to
// back and with frames paced at 60 per second (what a player waits for: the reply is seen only by
// the first frame after it came), beside a bare blocking libcurl post of the same form to the same
// server; and how long the longest frame step lasts while 20 posts are in flight (the frame loop
// must never wait for the network).
#include "account/DB.h"
#include "platform/headless/HeadlessEngine.h"
#include "support/HttpsTestServer.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace bf {
namespace {

using Clock = std::chrono::steady_clock;

double Micros(Clock::duration duration) {
    return std::chrono::duration<double, std::micro>(duration).count();
}

// CPU time of the calling thread, which leaves out time the thread was not running.
double ThreadCpuMicros() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Medians of the single-post figures, for the summary.
double backToBackMedian = 0;
double at60FpsMedian = 0;
double at60FpsMax = 0;
double at60FpsFrames = 0;
double bareCurlMedian = 0;

// Prints the single-post figures side by side when the program ends.
struct Summary {
    ~Summary() {
        if (bareCurlMedian == 0) {
            return;
        }
        std::printf(
            "\nOne form post on loopback HTTPS, medians, beside a bare blocking libcurl post of the same "
            "form to the same server:\n");
        std::printf("  bare libcurl easy post (baseline):    %8.0f us\n", bareCurlMedian);
        std::printf("  DB.POST, frames stepped back to back: %8.0f us\n", backToBackMedian);
        std::printf("  DB.POST, frames at 60 fps:           %8.0f us, max %.0f us, %.0f frames (what a "
                    "player waits)\n",
                    at60FpsMedian, at60FpsMax, at60FpsFrames);
    }
} summary;

class Poster : public Component {
public:
    DB* db = nullptr;
    std::optional<WebResponse> response;

    void Post(std::string url, WebForm form) {
        response.reset();
        StartRoutine(PostImpl(std::move(url), std::move(form)));
    }

private:
    Routine<> PostImpl(std::string url, WebForm form) {
        response = co_await db->POST(std::move(url), std::move(form));
    }
};

struct Rig {
    explicit Rig(int posters) {
        engine.platform.configuration.Set(Configuration::HttpCaBundle, test::HttpsTestServer::CaBundlePath());
        auto& object = engine.scene.CreateObject("Services");
        auto& db = object.AddComponent<DB>();
        for (int i = 0; i < posters; ++i) {
            auto& poster = object.AddComponent<Poster>();
            poster.db = &db;
            this->posters.push_back(&poster);
        }
        engine.Step();
        server.ReplyWith({200, "OK", R"({"hasError":false,"session":"abc","points":1})", false});
    }

    WebForm Form() const {
        WebForm form;
        form.AddField("email", std::string("player@example.test"));
        form.AddSecretField("password", std::string("correct horse battery staple"));
        return form;
    }

    test::HttpsTestServer server;
    HeadlessEngine engine;
    std::vector<Poster*> posters;
};

void LoopbackFormPost(benchmark::State& state) {
    Rig rig(1);
    auto& poster = *rig.posters.front();
    const auto url = rig.server.BaseUrl() + "/login.php";
    std::vector<double> times;
    for (auto _ : state) {
        const auto start = Clock::now();
        poster.Post(url, rig.Form());
        while (!poster.response) {
            rig.engine.Step();
            // The exchange runs on the network thread, and the test server has threads of its own:
            // on a machine with two cores, a frame loop that never lets go of its core slows them.
            std::this_thread::yield();
        }
        times.push_back(Micros(Clock::now() - start));
        if (poster.response->Error) {
            state.SkipWithError("post failed");
            break;
        }
    }
    backToBackMedian = Median(times);
    state.counters["median_us"] = backToBackMedian;
    state.counters["connections"] = rig.server.ConnectionCount();
}
BENCHMARK(LoopbackFormPost)->UseRealTime()->Unit(benchmark::kMicrosecond)->Iterations(500);

constexpr auto FrameInterval = std::chrono::nanoseconds(1'000'000'000 / 60);

// One post at a time from a frame loop paced at 60 frames per second: the post starts in a frame's
// step, and the time runs until the end of the step of the frame that sees the reply.
void LoopbackFormPostAt60Fps(benchmark::State& state) {
    Rig rig(1);
    auto& poster = *rig.posters.front();
    const auto url = rig.server.BaseUrl() + "/login.php";
    std::vector<double> times;
    std::vector<double> frames;
    for (auto _ : state) {
        auto frameStart = Clock::now();
        const auto start = frameStart;
        poster.Post(url, rig.Form());
        int frameCount = 0;
        for (;;) {
            rig.engine.Step();
            ++frameCount;
            if (poster.response) {
                break;
            }
            frameStart += FrameInterval;
            std::this_thread::sleep_until(frameStart);
        }
        times.push_back(Micros(Clock::now() - start));
        frames.push_back(frameCount);
        if (poster.response->Error) {
            state.SkipWithError("post failed");
            break;
        }
        // The next post starts at the start of a later frame.
        std::this_thread::sleep_until(frameStart + FrameInterval);
    }
    at60FpsMedian = Median(times);
    at60FpsMax = times.empty() ? 0 : *std::max_element(times.begin(), times.end());
    at60FpsFrames = Median(frames);
    state.counters["median_us"] = at60FpsMedian;
    state.counters["max_us"] = at60FpsMax;
    state.counters["median_frames"] = at60FpsFrames;
    state.counters["connections"] = rig.server.ConnectionCount();
}
BENCHMARK(LoopbackFormPostAt60Fps)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(120);

size_t KeepReply(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

// The baseline: the same form posted with libcurl's blocking easy interface on one handle (so the
// connection is reused, as the request runner reuses its own), nothing else running.
void BareCurlFormPost(benchmark::State& state) {
    test::HttpsTestServer server;
    server.ReplyWith({200, "OK", R"({"hasError":false,"session":"abc","points":1})", false});
    const auto url = server.BaseUrl() + "/login.php";
    CURL* curl = curl_easy_init();
    std::string reply;
    const std::string form = "email=player%40example.test&password=correct+horse+battery+staple";
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CAINFO, test::HttpsTestServer::CaBundlePath().c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, form.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, KeepReply);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    std::vector<double> times;
    for (auto _ : state) {
        reply.clear();
        const auto start = Clock::now();
        const CURLcode result = curl_easy_perform(curl);
        times.push_back(Micros(Clock::now() - start));
        if (result != CURLE_OK || reply.empty()) {
            state.SkipWithError(curl_easy_strerror(result));
            break;
        }
    }
    curl_easy_cleanup(curl);
    bareCurlMedian = Median(times);
    state.counters["median_us"] = bareCurlMedian;
    state.counters["connections"] = server.ConnectionCount();
}
BENCHMARK(BareCurlFormPost)->UseRealTime()->Unit(benchmark::kMicrosecond)->Iterations(500);

void LongestFrameWith20InFlight(benchmark::State& state) {
    constexpr int InFlight = 20;
    Rig rig(InFlight);
    // A reply takes 5 ms to come, so every post is in flight over several frames.
    rig.server.SetHandler([](const test::HttpsTestServer::Request&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return test::HttpsTestServer::Reply{200, "OK", R"({"hasError":false,"session":"abc","points":1})",
                                            false};
    });
    const auto url = rig.server.BaseUrl() + "/login.php";
    double longestFirst = 0;
    double longest = 0;
    double longestCpu = 0;
    std::vector<double> longestPerRound;
    int round = 0;
    for (auto _ : state) {
        for (auto* poster : rig.posters) {
            poster->Post(url, rig.Form());
        }
        double roundLongest = 0;
        while (std::any_of(rig.posters.begin(), rig.posters.end(), [](auto* p) { return !p->response; })) {
            const auto start = Clock::now();
            const double cpuStart = ThreadCpuMicros();
            rig.engine.Step();
            roundLongest = std::max(roundLongest, Micros(Clock::now() - start));
            if (round > 0) {
                longestCpu = std::max(longestCpu, ThreadCpuMicros() - cpuStart);
            }
        }
        // The first round opens the 20 connections (TLS handshakes); later rounds reuse them.
        if (round++ == 0) {
            longestFirst = roundLongest;
        } else {
            longest = std::max(longest, roundLongest);
            longestPerRound.push_back(roundLongest);
        }
    }
    state.counters["longest_frame_us_first_round"] = longestFirst;
    state.counters["longest_frame_us"] = longest;
    state.counters["longest_frame_cpu_us"] = longestCpu;
    state.counters["median_round_longest_frame_us"] = Median(longestPerRound);
    state.counters["connections"] = rig.server.ConnectionCount();
}
BENCHMARK(LongestFrameWith20InFlight)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace
} // namespace bf

BENCHMARK_MAIN();
