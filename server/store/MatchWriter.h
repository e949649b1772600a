#pragma once

#include "server/store/Store.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace bfs {

// Writes finished matches on threads of its own, several to a transaction, so that the thread that
// hands a match over (a game loop) never waits for the database. A writer takes whatever has queued
// up, at most a batch, and writes it with one RecordMatches; each match's completion runs on that
// writer's thread once the batch has committed (or failed). At most `capacity` matches wait: beyond
// that Submit refuses at once and the caller treats the match as not written.
class MatchWriter {
public:
    struct Options {
        int threads = 1;
        std::size_t maxBatch = 64;
        std::size_t capacity = 4096;
    };
    // Told how the write went: write.stored, and the record with its points as stored.
    using Completion = std::function<void(MatchWrite& write)>;

    MatchWriter(Store& store, Options options);
    // Stops (see Stop).
    ~MatchWriter();
    MatchWriter(const MatchWriter&) = delete;
    MatchWriter& operator=(const MatchWriter&) = delete;

    // Queues a match; false (and the completion never called) when `capacity` matches wait already
    // or the writer has stopped.
    bool Submit(MatchRecord record, MatchPointsRule rule, Completion done);

    // Writes every match still waiting, then ends the threads. Later calls do nothing.
    void Stop();

    // Counts for tests, the log and the benchmark.
    std::size_t Waiting();
    std::size_t BatchesWritten();
    std::size_t MatchesWritten();

private:
    struct Pending {
        MatchWrite write;
        Completion done;
    };
    void Run();

    Store& store_;
    Options options_;
    std::mutex mutex_;
    std::condition_variable queued_;
    std::deque<Pending> pending_;
    bool stopping_ = false;
    std::size_t batches_ = 0;
    std::size_t matches_ = 0;
    std::vector<std::thread> threads_;
};

} // namespace bfs
