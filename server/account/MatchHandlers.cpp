/*
 * Answers two requests about a signed-in player's finished matches as JSON told from that player's
 * side. Both authenticate first, read from the store, work out which seat the player held, and
 * pass the match, that seat and the opponent's account to one shared summary. The list adds a shot
 * count to each summary; the replay adds both fleets and the shots in their stored order. Each
 * store result goes through ThrowIfUnavailable before it is used, so an outage is not mistaken for
 * a missing record.
 */
#include "server/account/MatchHandlers.h"

#include "server/account/Refusal.h"
#include "server/account/RequestFields.h"

#include <charconv>
#include <ctime>

namespace bfs {

using nlohmann::json;

namespace {

// A match id is a positive decimal number; anything longer than this is no id the store issued.
constexpr std::size_t MaxIdBytes = 19;

// "2027-01-02T07:12:05Z": UTC, to the second, as the store keeps it.
std::string UtcText(StoreTime time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm utc{};
    // gmtime_r fills the caller's own struct, where gmtime would share one static buffer between
    // threads.
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// "won", "lost" or "none" (a match without a winner) for the player in `seat`.
std::string OutcomeFor(const MatchRecord& match, int seat) {
    if (!match.winner) {
        return "none";
    }
    return *match.winner == seat ? "won" : "lost";
}

int SeatOf(const MatchRecord& match, AccountId id) {
    // Gives 1 for every id that is not in seat 0, a stranger's included, so the caller must
    // already know that the player took part. Replay checks this before it calls.
    return match.players[0] == id ? 0 : 1;
}

} // namespace

MatchHandlers::MatchHandlers(Store& store, SessionKeeper& sessions) : store_(store), sessions_(sessions) {}

const Account& MatchHandlers::Opponent(AccountId id, std::map<AccountId, Account>& known) {
    const auto found = known.find(id);
    if (found != known.end()) {
        return found->second;
    }
    auto account = store_.FindAccount(id);
    // Once this has passed, an empty result means that the account does not exist.
    ThrowIfUnavailable(account.Error());
    Account opponent;
    if (account) {
        opponent = std::move(*account);
    } else {
        opponent.id = id;
        opponent.avatar = 0;
    }
    // The placeholder for a missing account is kept too, so it is not looked up again. The
    // reference stays valid while `known` lives, because a std::map does not move its elements
    // when others are added.
    return known.emplace(id, std::move(opponent)).first->second;
}

json MatchHandlers::Summary(const MatchRecord& match, int seat, const Account& opponent) {
    // Seats are 0 and 1, so 1 - seat is the opponent's.
    const int other = 1 - seat;
    return json{{"id", match.id},
                {"opponent", opponent.username},
                {"opponentAvatar", opponent.avatar},
                {"outcome", OutcomeFor(match, seat)},
                {"ending", match.result},
                {"pointsBefore", match.pointsBefore[seat]},
                {"pointsAfter", match.pointsAfter[seat]},
                {"opponentPointsBefore", match.pointsBefore[other]},
                {"opponentPointsAfter", match.pointsAfter[other]},
                {"date", UtcText(match.ended)},
                {"seconds", (match.ended - match.started).count()}};
}

json MatchHandlers::History(const RequestFields& fields, const Caller& caller) {
    const auto user = sessions_.Authenticate(fields, "username", caller.now);
    const auto matches = store_.RecentMatches(user.account.id, HistoryLength);
    ThrowIfUnavailable(matches.Error());
    // Shared by the whole list: 50 matches against 3 opponents cost 3 account lookups.
    std::map<AccountId, Account> known;
    auto list = json::array();
    for (const auto& [match, shotCount] : *matches) {
        const int seat = SeatOf(match, user.account.id);
        auto entry = Summary(match, seat, Opponent(match.players[1 - seat], known));
        entry["shots"] = shotCount;
        list.push_back(std::move(entry));
    }
    auto reply = Accepted();
    reply["matches"] = std::move(list);
    return reply;
}

json MatchHandlers::Replay(const RequestFields& fields, const Caller& caller) {
    const auto user = sessions_.Authenticate(fields, "username", caller.now);
    const auto text = fields.Required("match", MaxIdBytes, "match");
    MatchId id = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    // from_chars stops at the first character that is not a digit, so "12a" yields 12 with `end`
    // short of the text's end and is refused. A number too large for MatchId sets `error`.
    if (error != std::errc() || end != text.data() + text.size() || id <= 0) {
        throw Refusal(std::string(NotYoursText));
    }
    const auto match = store_.FindMatch(id);
    ThrowIfUnavailable(match.Error());
    if (!match || (match->players[0] != user.account.id && match->players[1] != user.account.id)) {
        throw Refusal(std::string(NotYoursText));
    }
    const int seat = SeatOf(*match, user.account.id);
    std::map<AccountId, Account> known;
    auto replay = Summary(*match, seat, Opponent(match->players[1 - seat], known));
    replay["myFleet"] = match->fleets[seat];
    replay["opponentFleet"] = match->fleets[1 - seat];
    auto shots = json::array();
    for (const auto& shot : match->shots) {
        // The shooter is stored as a seat, so comparing it with the player's seat turns it into
        // "mine".
        shots.push_back({{"mine", shot.shooter == seat},
                         {"x", shot.x},
                         {"y", shot.y},
                         {"hit", shot.hit},
                         {"sunk", shot.sunk},
                         {"automatic", shot.automatic},
                         {"ms", shot.sinceStart.count()}});
    }
    replay["shots"] = std::move(shots);
    auto reply = Accepted();
    reply["match"] = std::move(replay);
    return reply;
}

} // namespace bfs
