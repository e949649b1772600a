// The match history and replay requests of Services.
#include "account/ReplyReader.h"
#include "account/Services.h"

namespace bf {

namespace {

// Reads the fields that a history row and a replay's summary share, so both routines below use it.
// Missing texts become "". It leaves `shots` alone: the history routine fills that itself, while a
// replay carries the shots one by one.
MatchHistoryItem ReadSummary(const ReplyReader& entry) {
    MatchHistoryItem item;
    item.id = entry.Int("id");
    item.opponent = entry.Text("opponent").value_or("");
    item.opponentAvatar = entry.Int("opponentAvatar");
    item.outcome = entry.Text("outcome").value_or("");
    item.ending = entry.Text("ending").value_or("");
    item.pointsBefore = entry.Int("pointsBefore");
    item.pointsAfter = entry.Int("pointsAfter");
    item.date = entry.Text("date").value_or("");
    return item;
}

} // namespace

void Services::getMatchHistory() {
    StartRoutine(getMatchHistoryImpl());
}

// The id travels through `_replayMatchId`. getMatchReplayImpl is a plain function that returns
// Request's routine, so it copies the id into the form during this call, and a later call cannot
// change the number already being sent.
void Services::getMatchReplay(int matchId) {
    _replayMatchId = matchId;
    StartRoutine(getMatchReplayImpl());
}

Routine<> Services::getMatchHistoryImpl() {
    return Request(AccountAddress("/match_history.php"), UserForm("username"),
                   ReplyLog{"getMatchHistoryImpl=>", false}, &onGetMatchHistoryCompleted,
                   [this](const ReplyReader& reply) {
                       // Read whole before it replaces the list, so a malformed reply leaves none half read.
                       std::vector<MatchHistoryItem> list;
                       for (const auto& element : reply.Elements("matches")) {
                           auto item = ReadSummary(element);
                           // A plain count here, unlike the list of shots that a replay holds.
                           item.shots = element.Int("shots");
                           list.push_back(std::move(item));
                       }
                       matchHistory = std::move(list);
                   });
}

Routine<> Services::getMatchReplayImpl() {
    // Cleared before the request goes out, so a failed request cannot leave the previous match's
    // replay to be taken for this one.
    matchReplay.reset();
    auto form = UserForm("username");
    form.AddField("match", std::to_string(_replayMatchId));
    return Request(AccountAddress("/match_replay.php"), std::move(form),
                   ReplyLog{"getMatchReplayImpl=>", false}, &onGetMatchReplayCompleted,
                   [this](const ReplyReader& reply) {
                       const auto match = reply.Child("match");
                       MatchReplayData replay;
                       replay.summary = ReadSummary(match);
                       // Unlike the summary's texts, the two fleets get no "" fallback here.
                       replay.myFleet = match.RequiredText("myFleet");
                       replay.opponentFleet = match.RequiredText("opponentFleet");
                       // Shots keep the order in which the reply lists them.
                       for (const auto& element : match.Elements("shots")) {
                           ReplayShot shot;
                           shot.mine = element.Bool("mine");
                           shot.x = element.Int("x");
                           shot.y = element.Int("y");
                           shot.hit = element.Bool("hit");
                           shot.sunk = element.Bool("sunk");
                           shot.automatic = element.Bool("automatic");
                           shot.ms = element.Int("ms");
                           replay.shots.push_back(shot);
                       }
                       // Assigned last, so reading that stops partway leaves `matchReplay` as the
                       // reset left it.
                       matchReplay = std::move(replay);
                   });
}

} // namespace bf
