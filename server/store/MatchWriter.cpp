/*
 * Queues finished matches and writes them to the store in batches on its own threads. Submit adds
 * to a bounded queue, Run takes batches from it, and each match's completion is then called on the
 * writing thread. One mutex guards the queue, the stop flag and the counters, and is not held
 * during store calls or completions.
 */
#include "server/store/MatchWriter.h"

#include <algorithm>

namespace bfs {

MatchWriter::MatchWriter(Store& store, Options options) : store_(store), options_(options) {
    // At least one thread, or nothing would be written; at least one match per batch, or Run would
    // loop without emptying the queue.
    options_.threads = std::max(1, options_.threads);
    options_.maxBatch = std::max<std::size_t>(1, options_.maxBatch);
    for (int i = 0; i < options_.threads; ++i) {
        threads_.emplace_back([this] { Run(); });
    }
}

MatchWriter::~MatchWriter() {
    Stop();
}

// On false, when stopping or full, the record is not queued and its completion is not called.
bool MatchWriter::Submit(MatchRecord record, MatchPointsRule rule, Completion done) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_ || pending_.size() >= options_.capacity) {
            return false;
        }
        pending_.push_back({MatchWrite{std::move(record), std::move(rule)}, std::move(done)});
    }
    queued_.notify_one();
    return true;
}

// Matches already queued are still written before the threads end. A repeated call finds nothing
// left to join. It must not be called from a completion, which runs on one of the threads being
// joined.
void MatchWriter::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    queued_.notify_all();
    for (auto& thread : threads_) {
        if (thread.joinable()) {
            thread.join();
        }
    }
}

std::size_t MatchWriter::Waiting() {
    std::lock_guard lock(mutex_);
    // Matches in a batch already taken by a thread are no longer counted.
    return pending_.size();
}

std::size_t MatchWriter::BatchesWritten() {
    std::lock_guard lock(mutex_);
    return batches_;
}

std::size_t MatchWriter::MatchesWritten() {
    std::lock_guard lock(mutex_);
    return matches_;
}

void MatchWriter::Run() {
    for (;;) {
        std::vector<Pending> batch;
        {
            std::unique_lock lock(mutex_);
            queued_.wait(lock, [&] { return stopping_ || !pending_.empty(); });
            if (pending_.empty()) {
                return; // stopping, and nothing left to write
            }
            // Takes what is there without waiting for a full batch: with a limit of 8, 20 waiting
            // matches give 8 and a single one goes alone.
            const std::size_t count = std::min(options_.maxBatch, pending_.size());
            batch.reserve(count);
            for (std::size_t i = 0; i < count; ++i) {
                batch.push_back(std::move(pending_.front()));
                pending_.pop_front();
            }
        }
        std::vector<MatchWrite> writes;
        writes.reserve(batch.size());
        for (auto& each : batch) {
            writes.push_back(std::move(each.write));
        }
        store_.RecordMatches(writes);
        std::size_t written = 0;
        for (std::size_t i = 0; i < batch.size(); ++i) {
            // A match the store failed to write still gets its completion but is left out of the
            // total.
            written += writes[i].stored.Ok() ? 1 : 0;
            batch[i].done(writes[i]);
        }
        // Locked again only after the completions, so they may call Submit or read the counters
        // without deadlock; the counters don't include their batch yet.
        std::lock_guard lock(mutex_);
        ++batches_;
        matches_ += written;
    }
}

} // namespace bfs
