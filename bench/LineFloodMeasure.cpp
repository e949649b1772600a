// Measures what a flood of server lines does to the client: a loopback TLS server sends 10,000,000
// "PING" lines as fast as the connection takes them to a signed-in session manager whose frame loop
// runs at 60 frames per second, and the program reports the longest frame and the client's peak
// resident memory. It runs the same flood twice, each time against a fresh client process: with the
// received-line queue unbounded (a limit above the flood, which is how the client behaved before the
// queue had a limit), and with the default limit.
//
// Usage: LineFloodMeasure [lines]   (the client side runs as: LineFloodMeasure --client ...)
#include "account/Services.h"
#include "net/MultiplayerGameManager.h"
#include "platform/Configuration.h"
#include "platform/GameObject.h"
#include "platform/headless/HeadlessEngine.h"
#include "support/TlsTestServer.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr long long DefaultLineCount = 10'000'000;
constexpr int LinesPerSend = 100'000;

// The high-water mark of this program's resident memory, in KiB. Read from VmHWM rather than
// getrusage: a spawned process's ru_maxrss also counts the parent's memory from before the exec.
long PeakResidentKiB() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) {
        return 0;
    }
    long kib = 0;
    char row[256];
    while (std::fgets(row, sizeof row, status)) {
        if (std::sscanf(row, "VmHWM: %ld kB", &kib) == 1) {
            break;
        }
    }
    std::fclose(status);
    return kib;
}

// The client process: connects, then steps frames at 60 per second until every line has been
// handled, and prints one line of figures.
int RunClient(int port, const std::string& thumbprint, long long lineCount, long long queueLimit) {
    bf::HeadlessEngine engine;
    auto& configuration = engine.platform.configuration;
    configuration.Set(bf::Configuration::ServerHost, "127.0.0.1");
    configuration.Set(bf::Configuration::ServerPort, std::to_string(port));
    configuration.Set(bf::Configuration::ServerThumbprint, thumbprint);
    configuration.Set(bf::Configuration::ServerQueueLines, std::to_string(queueLimit));
    auto& object = engine.scene.CreateObject("Session");
    auto& services = object.AddComponent<bf::Services>();
    services.email = "flood@example.test";
    services.sessionString = "S";
    auto& manager = object.AddComponent<bf::MultiplayerGameManager>();
    manager.services = &services;
    engine.Step();
    manager.Connect();

    const auto frame = std::chrono::microseconds(16'667);
    auto& log = engine.platform.log;
    long long handled = 0;
    long long frames = 0;
    double longest = 0;
    const auto start = Clock::now();
    auto next = start;
    while (handled < lineCount) {
        const auto begin = Clock::now();
        engine.Step();
        const double took = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
        longest = std::max(longest, took);
        ++frames;
        // The recording log keeps every line; it is counted and emptied so that it holds one frame's.
        handled += log.Count("COMMAND PING");
        log.Clear();
        next += frame;
        std::this_thread::sleep_until(next);
        next = std::max(next, Clock::now());
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double peakMiB = PeakResidentKiB() / 1024.0;
    std::printf("%-28s longest frame %9.2f ms   peak resident %7.1f MiB   frames %6lld   %.2f s\n",
                queueLimit >= lineCount ? "queue unbounded (before):"
                                        : ("queue limit " + std::to_string(queueLimit) + " lines:").c_str(),
                longest, peakMiB, frames, seconds);
    std::fflush(stdout);
    return 0;
}

// Serves one flood to a new client process with the given queue limit, and waits for it to end.
bool Flood(const char* self, long long lineCount, long long queueLimit) {
    bf::TlsTestServer server;
    const std::string port = std::to_string(server.Port());
    const std::string lines = std::to_string(lineCount);
    const std::string limit = std::to_string(queueLimit);
    std::string thumbprint = server.Thumbprint();
    char* argv[] = {const_cast<char*>(self),
                    const_cast<char*>("--client"),
                    const_cast<char*>(port.c_str()),
                    thumbprint.data(),
                    const_cast<char*>(lines.c_str()),
                    const_cast<char*>(limit.c_str()),
                    nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, self, nullptr, nullptr, argv, environ) != 0) {
        std::perror("LineFloodMeasure: cannot start the client");
        return false;
    }
    auto peer = server.NextConnection();
    if (!peer || !peer->WaitForHandshake() || !peer->ReadLine()) {
        std::fprintf(stderr, "LineFloodMeasure: the client did not connect\n");
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return false;
    }
    std::string chunk;
    for (int i = 0; i < LinesPerSend; ++i) {
        chunk += "PING\n";
    }
    for (long long sent = 0; sent < lineCount; sent += LinesPerSend) {
        const long long now = std::min<long long>(LinesPerSend, lineCount - sent);
        peer->Send(now == LinesPerSend ? chunk : chunk.substr(0, static_cast<std::size_t>(now) * 5));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 6 && std::string(argv[1]) == "--client") {
        return RunClient(std::atoi(argv[2]), argv[3], std::atoll(argv[4]), std::atoll(argv[5]));
    }
    const long long lineCount = argc > 1 ? std::atoll(argv[1]) : DefaultLineCount;
    std::printf("%lld lines of \"PING\" from a loopback TLS server, frames at 60 per second\n", lineCount);
    std::fflush(stdout);
    // The program's own path, so the client side runs the same build.
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        return 1;
    }
    self[length] = '\0';
    const bool ok = Flood(self, lineCount, lineCount) &&
                    Flood(self, lineCount, bf::MultiplayerGameManager::DefaultQueueLines);
    return ok ? 0 : 1;
}
