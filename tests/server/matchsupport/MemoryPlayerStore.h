#pragma once

#include "server/game/PlayerStore.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace bfs::test {

// Accounts and sessions in memory, with the matches recorded; it can be told to fail the next
// record, and to hold its answers as a slow store would. Safe to use from the server's thread and
// the test's.
class MemoryPlayerStore : public PlayerStore {
public:
    // Adds an account with one session string.
    void Add(const PlayerAccount& account, const std::string& session) {
        std::lock_guard lock(mutex_);
        accounts_[account.id] = account;
        sessions_[session] = account.id;
    }

    // Answers before it returns, unless told to hold its answers.
    void FindBySession(std::string session, AccountFound found) override {
        auto account = Lookup(session);
        Answer([found = std::move(found), account = std::move(account)] { found(account); });
    }

    // As the real store: the rule sees the points held now and the pair's matches of the last day.
    void RecordMatch(MatchRecord record, MatchPointsRule rule, MatchStored stored) override {
        auto points = Write(record, rule);
        Answer([stored = std::move(stored), points] { stored(points); });
    }

    // From now on answers wait until AnswerHeld (the store is slow); the writes happen at once.
    void HoldAnswers() {
        std::lock_guard lock(mutex_);
        holding_ = true;
    }
    // Gives the answers held so far, in order, and answers at once again.
    void AnswerHeld() {
        std::vector<std::function<void()>> answers;
        {
            std::lock_guard lock(mutex_);
            answers.swap(held_);
            holding_ = false;
        }
        for (auto& answer : answers) {
            answer();
        }
    }
    std::size_t AnswersHeld() {
        std::lock_guard lock(mutex_);
        return held_.size();
    }

    // Sets an account's points, as another server process's match would.
    void SetPoints(std::int64_t id, int points) {
        std::lock_guard lock(mutex_);
        accounts_.at(id).points = points;
    }

    // Puts `friendId` on `id`'s friends list (one way, as the store keeps them).
    void AddFriend(std::int64_t id, std::int64_t friendId) {
        std::lock_guard lock(mutex_);
        friends_[id].push_back(friendId);
    }
    std::vector<PlayerFriend> FriendsOf(std::int64_t account) override {
        std::lock_guard lock(mutex_);
        ++friendLookups_;
        std::vector<PlayerFriend> list;
        for (const auto id : friends_[account]) {
            list.push_back({id, accounts_.at(id).username});
        }
        return list;
    }
    int FriendLookups() {
        std::lock_guard lock(mutex_);
        return friendLookups_;
    }

    void FailNextRecord() {
        std::lock_guard lock(mutex_);
        failNext_ = true;
    }
    int PointsOf(std::int64_t id) {
        std::lock_guard lock(mutex_);
        return accounts_.at(id).points;
    }
    std::vector<MatchRecord> Records() {
        std::lock_guard lock(mutex_);
        return records_;
    }
    // How many matches were recorded; the records and the pairs' counts are dropped (a
    // benchmark's store should not hold the server's memory with them, as a real store keeps them
    // on disk).
    std::size_t TakeRecordCount() {
        std::lock_guard lock(mutex_);
        const auto count = records_.size();
        records_.clear();
        records_.shrink_to_fit();
        pairEnds_.clear();
        return count;
    }

private:
    std::optional<PlayerAccount> Lookup(const std::string& session) {
        std::lock_guard lock(mutex_);
        const auto found = sessions_.find(session);
        if (found == sessions_.end()) {
            return std::nullopt;
        }
        return accounts_.at(found->second);
    }

    std::optional<StoredPoints> Write(MatchRecord& record, const MatchPointsRule& rule) {
        std::lock_guard lock(mutex_);
        if (failNext_) {
            failNext_ = false;
            return std::nullopt;
        }
        const std::array<int, 2> stored{accounts_.at(record.players[0]).points,
                                        accounts_.at(record.players[1]).points};
        // Each pair's match ends in order, so the day's count is what is left after the older ones.
        auto& ends = pairEnds_[std::minmax(record.players[0], record.players[1])];
        while (!ends.empty() && ends.front() < record.ended - std::chrono::hours(24)) {
            ends.pop_front();
        }
        const auto earlier = ends.size();
        ends.push_back(record.ended);
        const auto after = rule(stored, static_cast<int>(earlier));
        for (int seat = 0; seat < 2; ++seat) {
            accounts_.at(record.players[seat]).points = after[seat];
        }
        record.pointsBefore = stored;
        record.pointsAfter = after;
        records_.push_back(record);
        return StoredPoints{stored, after};
    }

    void Answer(std::function<void()> answer) {
        {
            std::lock_guard lock(mutex_);
            if (holding_) {
                held_.push_back(std::move(answer));
                return;
            }
        }
        answer();
    }

    std::mutex mutex_;
    bool holding_ = false;
    std::vector<std::function<void()>> held_;
    std::map<std::int64_t, PlayerAccount> accounts_;
    std::map<std::string, std::int64_t> sessions_;
    std::vector<MatchRecord> records_;
    std::map<std::pair<std::int64_t, std::int64_t>, std::deque<StoreTime>> pairEnds_;
    std::map<std::int64_t, std::vector<std::int64_t>> friends_;
    int friendLookups_ = 0;
    bool failNext_ = false;
};

} // namespace bfs::test
