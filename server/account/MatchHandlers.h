#pragma once

#include "server/account/SessionKeeper.h"
#include "server/account/SignInHandlers.h"
#include "server/store/Store.h"

#include <nlohmann/json.hpp>

#include <map>
#include <string>

namespace bfs {

class RequestFields;

// The signed-in player's own finished matches: the list of the latest and the whole of one, for
// its replay. Both are told from the player's side: "you" and "the opponent" rather than seats.
class MatchHandlers {
public:
    // How many matches the history lists at most.
    static constexpr int HistoryLength = 50;

    MatchHandlers(Store& store, SessionKeeper& sessions);

    // "/match_history.php": "username", "session".
    nlohmann::json History(const RequestFields& fields, const Caller& caller);
    // "/match_replay.php": "username", "session", "match" (a match id in decimal).
    nlohmann::json Replay(const RequestFields& fields, const Caller& caller);

    // The text of every refusal of a replay: an unknown id and another player's match read alike,
    // so that the answer does not tell which ids exist.
    static constexpr std::string_view NotYoursText = "That match is not in your logbook.";

private:
    // The opponent's name and portrait, looked up once per request for each opponent; a deleted
    // account has an empty name.
    const Account& Opponent(AccountId id, std::map<AccountId, Account>& known);
    // The keys every match carries in both replies.
    static nlohmann::json Summary(const MatchRecord& match, int seat, const Account& opponent);

    Store& store_;
    SessionKeeper& sessions_;
};

} // namespace bfs
