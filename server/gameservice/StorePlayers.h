#pragma once

#include "server/game/PlayerStore.h"
#include "server/http/WorkerPool.h"
#include "server/store/MatchWriter.h"
#include "server/store/Store.h"

#include <functional>
#include <string_view>

namespace bfs {

// The game server's view of the account store, off the game loop: sessions are looked up by their
// digest on lookup threads, and finished matches go in, several to a transaction, on the writer's
// threads (each with both players' points in the same transaction). Answers run on those threads.
class StorePlayers : public PlayerStore {
public:
    struct Options {
        MatchWriter::Options writer;
        int lookupThreads = 2;
    };

    // Sessions are judged live by `now` (the system's wall clock when not given).
    StorePlayers(Store& store, std::function<void(std::string_view)> log,
                 std::function<StoreTime()> now = nullptr);
    StorePlayers(Store& store, std::function<void(std::string_view)> log, std::function<StoreTime()> now,
                 Options options);
    // Stops (see Stop).
    ~StorePlayers() override;

    void FindBySession(std::string session, AccountFound found) override;
    // When `capacity` matches already wait for the store, the match is refused at once (nothing
    // written, `stored` told so).
    void RecordMatch(MatchRecord record, MatchPointsRule rule, MatchStored stored) override;

    std::vector<PlayerFriend> FriendsOf(std::int64_t account) override;

    // Answers the lookups and writes the matches still waiting, then ends the threads.
    void Stop();

    // The writer, for its counts.
    MatchWriter& Writer() { return writer_; }

private:
    std::optional<PlayerAccount> Lookup(std::string_view session);

    Store& store_;
    std::function<void(std::string_view)> log_;
    std::function<StoreTime()> now_;
    MatchWriter writer_;
    WorkerPool lookups_;
};

} // namespace bfs
