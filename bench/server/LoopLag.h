#pragma once

// How late a 1 ms timer fires on a loop, for the game-server benchmarks.
#include "server/line/Asio.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <utility>
#include <vector>

namespace bfs::bench {

using Clock = std::chrono::steady_clock;

struct Latencies {
    std::vector<double> values;
    // Sorts first.
    double Percentile(double p) {
        std::sort(values.begin(), values.end());
        return values.empty()
                   ? 0
                   : values[std::min(values.size() - 1, static_cast<std::size_t>(p * values.size()))];
    }
    double Max() const { return values.empty() ? 0 : *std::max_element(values.begin(), values.end()); }
};

// How late a 1 ms timer fires on a loop: a loop that is busy, or whose thread is not scheduled,
// shows it as lag. For each late firing it also keeps how much of the interval the loop's thread
// spent on a CPU: a busy loop was on it throughout, a thread the machine did not run was not.
// Runs on the loop's thread; its figures are read once it has stopped.
class LoopLag {
public:
    explicit LoopLag(asio::io_context& loop) : timer_(loop) {}

    void Start() {
        due_ = Clock::now() + Period;
        cpuAt_ = ThreadCpu();
        Arm();
    }
    void Stop() {
        stopped_ = true;
        timer_.cancel();
    }

    Latencies lags; // milliseconds
    // Of the firings later than LateMs: how many, their wall time and the thread's CPU time in them.
    static constexpr double LateMs = 2.0;
    int late = 0;
    double lateWallMs = 0;
    double lateCpuMs = 0;

private:
    static constexpr std::chrono::milliseconds Period{1};

    static double ThreadCpu() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
    }

    void Arm() {
        timer_.expires_at(due_);
        timer_.async_wait([this](const boost::system::error_code& error) {
            if (error || stopped_) {
                return;
            }
            const auto now = Clock::now();
            const double cpu = ThreadCpu();
            const double lag = std::chrono::duration<double, std::milli>(now - due_).count();
            lags.values.push_back(lag);
            if (lag > LateMs) {
                ++late;
                lateWallMs += lag + static_cast<double>(Period.count());
                lateCpuMs += cpu - cpuAt_;
            }
            due_ = now + Period;
            cpuAt_ = cpu;
            Arm();
        });
    }

    asio::steady_timer timer_;
    Clock::time_point due_;
    double cpuAt_ = 0;
    bool stopped_ = false;
};

// The lags of several loops (a server's threads), started and stopped on each loop's own thread
// and read together once stopped.
class LoopLags {
public:
    void Add(asio::io_context& loop) { lags_.push_back({&loop, std::make_unique<LoopLag>(loop)}); }
    void Start() {
        OnEach([](LoopLag& lag) { lag.Start(); });
    }
    void Stop() {
        OnEach([](LoopLag& lag) { lag.Stop(); });
    }
    // Every firing of every loop.
    Latencies All() const {
        Latencies all;
        for (const auto& [loop, lag] : lags_) {
            all.values.insert(all.values.end(), lag->lags.values.begin(), lag->lags.values.end());
        }
        return all;
    }
    int Late() const {
        int late = 0;
        for (const auto& [loop, lag] : lags_) {
            late += lag->late;
        }
        return late;
    }
    // The share of the late firings' wall time that their threads spent on a CPU.
    double LateOnCpu() const {
        double wall = 0;
        double cpu = 0;
        for (const auto& [loop, lag] : lags_) {
            wall += lag->lateWallMs;
            cpu += lag->lateCpuMs;
        }
        return wall > 0 ? cpu / wall : 0;
    }

private:
    template <typename Call> void OnEach(Call call) {
        for (auto& [loop, lag] : lags_) {
            std::promise<void> done;
            asio::post(*loop, [&, lag = lag.get()] {
                call(*lag);
                done.set_value();
            });
            done.get_future().wait();
        }
    }
    std::vector<std::pair<asio::io_context*, std::unique_ptr<LoopLag>>> lags_;
};

} // namespace bfs::bench
