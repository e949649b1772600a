// libFuzzer target: the session manager's per-frame dispatch of received lines, with the reading of
// their fields. The input is split at LF into the records the reader thread would queue: a piece
// that begins with byte 0x01 is a disconnect notice (the rest its message), every other piece a
// received line. All are queued, then frames are stepped. The receivers' calls, the log and the
// number of frames must match a reading of the same lines made here from the protocol's rules: the
// notices first, then every line in order, each ignored when it does not fit the match's phase,
// else handled with its values or, when a field is missing or malformed, dropped with the rest of
// its frame left for the next frame. "RING" reaches the match's receiver, and a sixth field of
// "GAME_RESULT" reaches it just before the result. The challenge lines reach the challenge box with
// their names decoded, and a "MATCH_FOUND" after a result (a challenge accepted on the result
// screen) is taken, the match's receiver told first.
#include "common/FleetCodec.h"
#include "common/FormUrlCodec.h"
#include "common/MatchResumeCodec.h"
#include "common/ShotResultCodec.h"
#include "common/Utf8.h"
#include "net/MultiplayerGameManager.h"
#include "platform/GameObject.h"
#include "platform/headless/HeadlessEngine.h"
#include "sound/SoundManager.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using bf::MultiplayerGameManager;

// Ends the process through abort, which libFuzzer reports as a crash and keeps the input for. The
// detail is a view without a closing NUL, so it is printed with its length as the precision.
[[noreturn]] void Fail(const std::string& what, std::string_view detail = {}) {
    std::fprintf(stderr, "SessionDispatchFuzz: %s\n  %.*s\n", what.c_str(), static_cast<int>(detail.size()),
                 detail.data());
    std::abort();
}

std::string B(bool value) {
    return value ? "true" : "false";
}

// Both sides of the comparison use this: the receivers on the arguments the manager hands over,
// the expectations on the fields cut here. Empty fields stay visible, so the fields "a", "" and
// "b" give "a||b".
std::string Joined(const std::vector<std::string>& fields) {
    std::string joined;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        joined.append(i ? "|" : "").append(fields[i]);
    }
    return joined;
}

// The one spelling of a shot, used for recorded calls, for expected calls and for comparing what
// the codec decoded. A change here alters all of them together, so they still match.
std::string Shot(bool hit, int x, int y, bool reveal, int type, int rx, int ry, bool horizontal) {
    return B(hit) + " " + std::to_string(x) + " " + std::to_string(y) + " " + B(reveal) + " " +
           std::to_string(type) + " " + std::to_string(rx) + " " + std::to_string(ry) + " " + B(horizontal);
}

// Every call the manager makes, as one journal in order.
class Receivers : public bf::LobbyEvents,
                  public bf::MatchEvents,
                  public bf::ChatEvents,
                  public bf::ChallengeEvents {
public:
    // Not owned. The harness sets it before the first step, and onMatchFound reads the opponent
    // through it.
    const MultiplayerGameManager* manager = nullptr;
    // Emptied before each stepped frame, so it holds the calls of that frame alone when it is
    // compared.
    std::vector<std::string> calls;

    // Reads the opponent from the manager at the moment of the call, so the manager has to have
    // filled it in before telling the receiver. The recorded text holds both the raw arguments and
    // the opponent's decoded values.
    void onMatchFound(const std::vector<std::string>& arguments) override {
        const auto& opponent = manager->Opponent;
        if (!opponent) {
            Fail("onMatchFound without an opponent");
        }
        calls.push_back("onMatchFound " + Joined(arguments) + " as " + opponent->Username + "|" +
                        std::to_string(opponent->Avatar) + "|" + std::to_string(opponent->Points));
    }
    void onUpgradeNeeded(const std::string& url) override { calls.push_back("onUpgradeNeeded " + url); }
    void onSessionExpired() override { calls.push_back("onSessionExpired"); }
    void onShipsPlaced(const std::vector<std::string>& arguments) override {
        calls.push_back("onShipsPlaced " + Joined(arguments));
    }
    void StartShooting(bool youFirst) override { calls.push_back("StartShooting " + B(youFirst)); }
    void onMyShotResult(bool hit, int x, int y, bool reveal, int type, int rx, int ry,
                        bool horizontal) override {
        calls.push_back("onMyShotResult " + Shot(hit, x, y, reveal, type, rx, ry, horizontal));
    }
    void opponentShotResult(bool hit, int x, int y, bool reveal, int type, int rx, int ry,
                            bool horizontal) override {
        calls.push_back("opponentShotResult " + Shot(hit, x, y, reveal, type, rx, ry, horizontal));
    }
    void onGameResult(bool win, int myOld, int myNew, int theirOld, int theirNew) override {
        calls.push_back("onGameResult " + B(win) + " " + std::to_string(myOld) + " " + std::to_string(myNew) +
                        " " + std::to_string(theirOld) + " " + std::to_string(theirNew));
    }
    void onDisconnect(const std::string& error) override { calls.push_back("onDisconnect " + error); }
    void onOpponentAway(int seconds) override {
        calls.push_back("onOpponentAway " + std::to_string(seconds));
    }
    void onOpponentBack() override { calls.push_back("onOpponentBack"); }
    // Writes the state in the same order as the expected text: first the part kept in
    // Resumed::start, then whether there is a fleet, then each shot with a leading "|". Missing
    // missed turns are written as "-", which keeps them apart from a count of 0. Only the presence
    // of the fleet is recorded, not its ships.
    void onMatchResumed(const bf::MatchResumeState& state) override {
        std::string text =
            "onMatchResumed " + state.opponentName + "|" + std::to_string(state.opponentAvatar) + "|" +
            std::to_string(state.opponentPoints) + "|" +
            (state.phase == bf::MatchResumeState::Phase::Shooting ? "shooting" : "placement") + "|" +
            B(state.myTurn) + "|" + std::to_string(state.millisecondsLeft) + "|" +
            (state.missedTurns ? std::to_string(*state.missedTurns) : "-") + "|" + B(state.fleet.has_value());
        for (const auto& shot : state.shots) {
            const auto& r = shot.result;
            text += "|" + B(shot.mine) + " " +
                    Shot(r.hitAnything, r.posX, r.posY, r.revealShip, r.revealShipType, r.revealShipX,
                         r.revealShipY, r.isHorizontal);
        }
        calls.push_back(text);
    }
    void onMatchEndReason(std::string_view word) override {
        calls.push_back("onMatchEndReason " + std::string(word));
    }
    void onRing() override { calls.push_back("onRing"); }
    void onNewMatchAfterResult() override { calls.push_back("onNewMatchAfterResult"); }
    void onChallenged(const std::string& name, int seconds) override {
        calls.push_back("onChallenged " + name + "|" + std::to_string(seconds));
    }
    void onChallengeClosed(const std::string& name) override { calls.push_back("onChallengeClosed " + name); }
    void onChallengeSent(const std::string& name, int seconds) override {
        calls.push_back("onChallengeSent " + name + "|" + std::to_string(seconds));
    }
    // The reason is recorded as the codec's own word for it, so the text can be compared with the
    // word RefusalWord picks from the raw line.
    void onChallengeRefused(const std::string& name, bf::ChallengeCodec::Reason reason) override {
        calls.push_back("onChallengeRefused " + name + "|" + std::string(bf::ChallengeCodec::Word(reason)));
    }
    void onMatchStarting() override { calls.push_back("onMatchStarting"); }
    void onNewMessage(const std::string& message) override { calls.push_back("onNewMessage " + message); }
};

// --- The protocol's rules, read here without the client's code -----------------------------------

bool Space(char c) {
    // The cast matters: where char is signed, bytes from 0x80 up are negative, and passing those
    // to isspace is undefined.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && Space(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && Space(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// A decimal integer with an optional sign, white space around it, within 32 bits.
std::optional<int> Integer(std::string_view field) {
    // Only the outer white space goes. A space or tab between the sign and the digits stays and is
    // refused by the digit loop.
    auto text = Trim(field);
    bool negative = false;
    // Takes one sign at most. In "+-5" the "-" is left over and fails as a non-digit, and a lone
    // "+" leaves nothing and fails the empty test.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    long long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
        // Checked after each digit, so the value never grows past what 64 bits hold, however long
        // the field is. The bound is one above the largest int because the size of the smallest
        // int, 2147483648, must get through until the sign is applied.
        if (value > 2147483648LL) {
            return std::nullopt;
        }
    }
    value = negative ? -value : value;
    // "2147483648" passes the loop and is refused here, while "-2147483648" has become negative by
    // now and is accepted.
    if (value > 2147483647LL) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

// "true" or "false" in any letter case, white space around it.
std::optional<bool> Boolean(std::string_view field) {
    const auto text = Trim(field);
    std::string lower;
    for (const char c : text) {
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (lower == "true" || lower == "false") {
        return lower == "true";
    }
    return std::nullopt;
}

// A received line in three readings: the command, the raw text after the first space, and that
// text cut at each space. Handlers that need the exact text, such as chat, use argsString, the
// others the fields.
struct Line {
    std::string command;
    std::string argsString;
    std::vector<std::string> fields;
};

// "CHAT a b" gives the command "CHAT", the argument text "a b" and the fields "a" and "b". Two
// spaces in a row give an empty field, and a trailing space gives an empty last field.
Line Cut(std::string_view text) {
    const auto space = text.find(' ');
    if (space == std::string_view::npos) {
        // Without a space the argument text is the whole line again and there are no fields. The
        // log line for a bare "RING" is therefore "COMMAND RING RING".
        return {std::string(text), std::string(text), {}};
    }
    Line line{std::string(text.substr(0, space)), std::string(text.substr(space + 1)), {}};
    // A view into the line's own string. The fields are copied out of it, so the result does not
    // depend on the view.
    std::string_view rest = line.argsString;
    for (;;) {
        const auto next = rest.find(' ');
        // When no space is left, next is npos and substr takes the whole remainder, so the last
        // field is added before the loop ends.
        line.fields.emplace_back(rest.substr(0, next));
        if (next == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(next + 1);
    }
    return line;
}

// What one frame must show: the calls and the log lines (a dropped line's own log line is matched
// by its start only, since it carries the reason).
struct Frame {
    std::vector<std::string> calls;
    std::vector<std::string> log;
    // Adds one log line to those owed, after the ones listed in log. The lines that follow the
    // dropped one belong to the next frame.
    bool endsInDrop = false;
};

// The fields as the shot results carry them: the call's text, or nothing when one is malformed.
std::optional<std::string> ShotFields(const Line& line) {
    // Eight is a minimum: further fields are ignored, and the line still counts as well formed.
    if (line.fields.size() < 8) {
        return std::nullopt;
    }
    const auto hit = Boolean(line.fields[0]);
    const auto x = Integer(line.fields[1]);
    const auto y = Integer(line.fields[2]);
    const auto reveal = Boolean(line.fields[3]);
    const auto type = Integer(line.fields[4]);
    const auto rx = Integer(line.fields[5]);
    const auto ry = Integer(line.fields[6]);
    const auto horizontal = Boolean(line.fields[7]);
    if (!hit || !x || !y || !reveal || !type || !rx || !ry || !horizontal) {
        return std::nullopt;
    }
    return Shot(*hit, *x, *y, *reveal, *type, *rx, *ry, *horizontal);
}

// Whether the sunk ship a well-formed shot result reveals lies on the board; ships of sizes outside
// the fleet's are not checked.
bool RevealOnBoard(const Line& line) {
    // Reads the fields without testing them, so it may only be called once ShotFields has accepted
    // the same line. The callers keep to this by testing the shot first in a short-circuit
    // condition.
    const bool reveal = *Boolean(line.fields[3]);
    // Held in 64 bits because a position may be any int, and adding the ship's length to one near
    // the upper limit would overflow 32 bits.
    const long long type = *Integer(line.fields[4]);
    const long long rx = *Integer(line.fields[5]);
    const long long ry = *Integer(line.fields[6]);
    const bool horizontal = *Boolean(line.fields[7]);
    if (!reveal || type < 2 || type > 5) {
        return true;
    }
    // A ship covers type cells from its first one. Size 4 lying horizontally from x 6 ends at 9
    // and fits, from x 7 it ends at 10 and does not. Only the axis it lies along grows.
    const long long lastX = rx + (horizontal ? type - 1 : 0);
    const long long lastY = ry + (horizontal ? 0 : type - 1);
    return rx >= 0 && ry >= 0 && lastX <= 9 && lastY <= 9;
}

// The shared codecs that client, server and bots read these lines with must agree with the reading
// made here, and what they write must read back as the same value.
void CheckShotCodec(const Line& line, const std::optional<std::string>& expected) {
    // Stays empty when the codec throws invalid_argument, its way of refusing a line. Another kind
    // of exception is not caught here and would end the run.
    std::optional<bf::ShotResult> shot;
    try {
        shot = bf::ShotResultCodec::Decode(line.fields);
    } catch (const std::invalid_argument&) {
    }
    // The expected value comes from ShotFields alone, before the board test. The codec must
    // therefore accept a well-formed reveal that lies off the board, even though the line is
    // dropped later.
    if (shot.has_value() != expected.has_value()) {
        Fail("the shot-result codec and the protocol disagree on a line", line.argsString);
    }
    if (!shot) {
        return;
    }
    const auto& s = *shot;
    // Two tests in one: the decoded values must match this file's reading, and encoding, splitting
    // and decoding them again must give an equal value.
    if (Shot(s.hitAnything, s.posX, s.posY, s.revealShip, s.revealShipType, s.revealShipX, s.revealShipY,
             s.isHorizontal) != *expected ||
        bf::ShotResultCodec::Decode(bf::ProtocolFields::Split(bf::ShotResultCodec::Encode(s))) != s) {
        Fail("the shot-result codec misreads or does not write back", line.argsString);
    }
}

void CheckFleetCodec(const Line& line) {
    // The count has to match exactly, unlike a shot result, where extra fields are allowed.
    bool wellFormed = line.fields.size() == bf::FleetCodec::FieldCount;
    for (std::size_t i = 0; wellFormed && i < line.fields.size(); ++i) {
        const auto& field = line.fields[i];
        // Each ship takes four fields. The first is its size, 2 to 5, the next two may be any
        // integers, and the fourth is a boolean. Field 7, for example, is the second ship's
        // boolean, since 7 % 4 is 3.
        if (i % 4 == 3) {
            wellFormed = Boolean(field).has_value();
        } else {
            const auto value = Integer(field);
            wellFormed = value && (i % 4 != 0 || (*value >= 2 && *value <= 5));
        }
    }
    std::optional<bf::FleetCodec::Ships> ships;
    try {
        ships = bf::FleetCodec::Decode(line.fields);
    } catch (const std::invalid_argument&) {
    }
    if (ships.has_value() != wellFormed) {
        Fail("the fleet codec and the protocol disagree on a line", line.argsString);
    }
    // Only a fleet that was read can be tested for writing back, so a refused line ends here once
    // both sides agree on refusing it.
    if (ships &&
        bf::FleetCodec::Decode(bf::ProtocolFields::Split(bf::FleetCodec::Encode(*ships))) != *ships) {
        Fail("the fleet codec does not write back what it read", line.argsString);
    }
}

// The match's order: searching, placing, fleet fixed, shooting, over. A match line fits one phase
// (a result and chat any phase of a running match); other lines fit every phase.
// A connection that takes a held match back reads its state from MATCH_RESUME to RESUME_END.
enum class Phase { Searching, Resuming, Placing, FleetFixed, Shooting, Over };

// Judges by command and phase alone, before any field is read. A malformed line that comes out of
// order is thus ignored, not dropped, and does not end its frame.
bool Fits(const std::string& c, Phase phase) {
    // Resuming is not a running phase, so a result, chat or ring that arrives between MATCH_RESUME
    // and RESUME_END is ignored.
    const bool running = phase == Phase::Placing || phase == Phase::FleetFixed || phase == Phase::Shooting;
    if (c == "MATCH_FOUND") {
        // Over is accepted here but not for MATCH_RESUME: after a result a new match may begin,
        // but none can be taken back.
        return phase == Phase::Searching || phase == Phase::Over;
    }
    if (c == "MATCH_RESUME" || c == "NO_MATCH_HELD") {
        return phase == Phase::Searching;
    }
    if (c == "RESUME_FLEET" || c == "RESUME_SHOT" || c == "RESUME_END") {
        return phase == Phase::Resuming;
    }
    if (c == "OPPONENT_AWAY" || c == "OPPONENT_BACK") {
        return running;
    }
    if (c == "SHIPS_PLACED") {
        return phase == Phase::Placing;
    }
    if (c == "SHOOTING_STARTS") {
        return phase == Phase::FleetFixed;
    }
    if (c == "MY_SHOT_RESULT" || c == "OPPONENT_SHOT_RESULT") {
        return phase == Phase::Shooting;
    }
    if (c == "GAME_RESULT" || c == "CHAT" || c == "RING") {
        return running;
    }
    // Unknown commands end up here too. They count as fitting, and ExpectHandled then adds no call
    // for them.
    return true;
}

// The match being taken back, as the resume lines so far describe it.
struct Resumed {
    std::string start; // the call's text up to the fleet
    // Decides, together with fleet, which phase RESUME_END leads to.
    bool shooting = false;
    bool fleet = false;
    // Each shot is appended with its own leading "|", so the text can follow the fleet's value
    // directly and is empty when there were no shots.
    std::string shots;
};
// Shared between lines: ExpectHandled fills it and After reads it at RESUME_END. It outlives an
// input, but the other resume lines fit only after an accepted MATCH_RESUME, which replaces it
// whole, so nothing from an earlier input is used.
Resumed resumed;

// A word of the resume lines in any letter case.
bool Word(std::string_view field, std::string_view word) {
    // No white space is trimmed, so a tab beside the word makes the lengths differ and the match
    // fail. Only the field is raised to upper case, which means the word passed in must already be
    // in capitals.
    if (field.size() != word.size()) {
        return false;
    }
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(field[i])) != word[i]) {
            return false;
        }
    }
    return true;
}

// Only for a line that fitted and was handled. Ignored and dropped lines leave the phase as it
// was.
Phase After(const std::string& c, Phase phase) {
    if (c == "MATCH_FOUND") {
        return Phase::Placing;
    }
    if (c == "MATCH_RESUME") {
        return Phase::Resuming;
    }
    if (c == "RESUME_END") {
        // Shooting wins whether or not a fleet was sent. In placement, a fleet that was sent is
        // already fixed, and without one the player still has to place it.
        return resumed.shooting ? Phase::Shooting : resumed.fleet ? Phase::FleetFixed : Phase::Placing;
    }
    if (c == "SHIPS_PLACED") {
        return Phase::FleetFixed;
    }
    if (c == "SHOOTING_STARTS") {
        return Phase::Shooting;
    }
    if (c == "GAME_RESULT") {
        return Phase::Over;
    }
    return phase;
}

// Declared ahead because Expect calls it, while its body needs the challenge helpers defined
// further down.
bool ExpectHandled(const Line& line, Frame& frame, Phase phase);

// Adds the line's handling to the frame and moves the phase on; false when the line is dropped.
bool Expect(const Line& line, Frame& frame, Phase& phase) {
    // Owed for each line that is reached, whether it is then handled, ignored or dropped.
    frame.log.push_back("COMMAND " + line.command + " " + line.argsString);
    if (!Fits(line.command, phase)) {
        frame.log.push_back("Ignored a " + line.command + " line out of the match's order");
        // True, because an ignored line does not end the frame: the next line is still handled in
        // the same one.
        return true;
    }
    if (!ExpectHandled(line, frame, phase)) {
        return false;
    }
    phase = After(line.command, phase);
    return true;
}

// A challenge line's name: 1 to 64 bytes decoded, valid UTF-8, no control character.
std::optional<std::string> ChallengeName(const std::vector<std::string>& f) {
    if (f.empty()) {
        return std::nullopt;
    }
    // The limits apply to the decoded name, so an encoded field may be longer than 64 characters
    // and still be accepted.
    const auto name = bf::FormUrlCodec::Decode(f[0]);
    if (name.empty() || name.size() > 64 || !bf::Utf8::IsValid(name)) {
        return std::nullopt;
    }
    // Read as unsigned char because, with a signed char, the bytes of non-ASCII letters would be
    // negative, fall below 0x20 and be refused as control characters.
    for (const unsigned char ch : name) {
        if (ch < 0x20 || ch == 0x7F) {
            return std::nullopt;
        }
    }
    return name;
}

std::optional<int> ChallengeSeconds(const std::vector<std::string>& f) {
    // The size is tested before the second field is touched. A missing field and a malformed one
    // both give nothing, and so do numbers outside 1 to 600.
    const auto seconds = f.size() >= 2 ? Integer(f[1]) : std::nullopt;
    if (!seconds || *seconds < 1 || *seconds > 600) {
        return std::nullopt;
    }
    return seconds;
}

// A missing or unrecognised word becomes "unknown" instead of making the line malformed, so only
// the name can cause a refusal line to be dropped. Letter case does not matter, but white space is
// not trimmed.
std::string RefusalWord(const std::vector<std::string>& f) {
    if (f.size() < 2) {
        return "unknown";
    }
    std::string lower;
    for (const char ch : f[1]) {
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
    for (const char* word :
         {"declined", "timeout", "busy", "offline", "not_friend", "pending", "too_often"}) {
        if (lower == word) {
            return lower;
        }
    }
    return "unknown";
}

// Adds what the line must cause, or returns false when it must be dropped. False is returned
// before any call is added, so a dropped line expects none. The phase passed in is the one before
// the line, since Expect moves it on afterwards.
bool ExpectHandled(const Line& line, Frame& frame, Phase phase) {
    const auto& c = line.command;
    const auto& f = line.fields;
    if (c == "MATCH_FOUND") {
        // Both numbers depend on there being three fields, so a shorter line fails the test below
        // without reading past the end. Further fields are allowed and are passed on in the joined
        // arguments.
        const auto avatar = f.size() >= 3 ? Integer(f[1]) : std::nullopt;
        const auto points = f.size() >= 3 ? Integer(f[2]) : std::nullopt;
        if (!avatar || !points) {
            return false;
        }
        frame.calls.push_back("onMatchStarting");
        // The order is fixed: the match is announced as starting, then the receiver hears that it
        // follows a result, then it gets the opponent.
        if (phase == Phase::Over) {
            frame.calls.push_back("onNewMatchAfterResult");
        }
        frame.calls.push_back("onMatchFound " + Joined(f) + " as " + bf::FormUrlCodec::Decode(f[0]) + "|" +
                              std::to_string(*avatar) + "|" + std::to_string(*points));
    } else if (c == "GAME_RESULT") {
        if (f.size() < 5) {
            return false;
        }
        const auto win = Boolean(f[0]);
        const auto a = Integer(f[1]), b = Integer(f[2]), d = Integer(f[3]), e = Integer(f[4]);
        if (!win || !a || !b || !d || !e) {
            return false;
        }
        // Reached only when the five result fields are well formed, so a malformed result brings
        // no reason either. The word is passed on as it stands, without decoding.
        if (f.size() > 5) {
            frame.calls.push_back("onMatchEndReason " + f[5]);
        }
        frame.calls.push_back("onGameResult " + B(*win) + " " + std::to_string(*a) + " " +
                              std::to_string(*b) + " " + std::to_string(*d) + " " + std::to_string(*e));
    } else if (c == "OPPONENT_SHOT_RESULT" || c == "MY_SHOT_RESULT") {
        const bool mine = c == "MY_SHOT_RESULT";
        if (mine) {
            // Comes before the fields are checked, so a dropped MY_SHOT_RESULT owes three log
            // lines: the command, its arguments and the notice of the drop.
            frame.log.push_back(line.argsString);
        }
        const auto shot = ShotFields(line);
        // Has to run before the drop test, so that the codec is also compared on malformed lines.
        CheckShotCodec(line, shot);
        if (!shot || !RevealOnBoard(line)) {
            return false;
        }
        frame.calls.push_back((mine ? "onMyShotResult " : "opponentShotResult ") + *shot);
    } else if (c == "SHOOTING_STARTS") {
        // Only the exact text "YOU_FIRST" gives true. Other text, lower case included, gives
        // false, and the line is never dropped.
        frame.calls.push_back("StartShooting " + B(line.argsString == "YOU_FIRST"));
    } else if (c == "CHAT") {
        // Splits at the first colon before decoding, so an encoded colon does not split:
        // "bob:hi%3A" has the sender "bob" and the message "hi:". Without a colon the whole text
        // serves as both sender and message.
        const auto colon = line.argsString.find(':');
        const auto sender = line.argsString.substr(0, colon);
        const auto message = bf::FormUrlCodec::Decode(
            colon == std::string::npos ? line.argsString : line.argsString.substr(colon + 1));
        frame.log.push_back("Received chat message from " + sender + ": " + message);
        frame.calls.push_back("onNewMessage " + message);
    } else if (c == "UPGRADE_NEEDED") {
        if (f.empty()) {
            return false;
        }
        frame.calls.push_back("onUpgradeNeeded " + bf::FormUrlCodec::Decode(f[0]));
    } else if (c == "SESSION_EXPIRED") {
        frame.calls.push_back("onSessionExpired");
    } else if (c == "SHIPS_PLACED") {
        // Compares the codec only. Its verdict does not decide the outcome: the call follows with
        // the raw fields even when they do not form a fleet.
        CheckFleetCodec(line);
        frame.calls.push_back("onShipsPlaced " + Joined(f));
    } else if (c == "RING") {
        frame.calls.push_back("onRing");
    } else if (c == "OPPONENT_AWAY") {
        const auto seconds = f.empty() ? std::nullopt : Integer(f[0]);
        if (!seconds) {
            return false;
        }
        frame.calls.push_back("onOpponentAway " + std::to_string(*seconds));
    } else if (c == "OPPONENT_BACK") {
        frame.calls.push_back("onOpponentBack");
    } else if (c == "MATCH_RESUME") {
        if (f.size() < 6) {
            return false;
        }
        // The fields are the name, avatar, points, the phase word, whose turn it is and the
        // milliseconds left.
        const auto avatar = Integer(f[1]), points = Integer(f[2]), left = Integer(f[5]);
        const bool placement = Word(f[3], "PLACEMENT"), shooting = Word(f[3], "SHOOTING");
        const bool you = Word(f[4], "YOU"), opponent = Word(f[4], "OPPONENT");
        if (!avatar || !points || !left || *left < 0 || !(placement || shooting) || !(you || opponent)) {
            return false;
        }
        // The missed turns, a later field: optional, never negative.
        const auto missed = f.size() > 6 ? Integer(f[6]) : std::optional<int>();
        // An absent seventh field is fine and shows as "-", but one that is present must be a
        // valid count or the whole line is dropped.
        if (f.size() > 6 && (!missed || *missed < 0)) {
            return false;
        }
        // Assigning the whole struct also clears the fleet and the shots, so a new resume starts
        // without those of an earlier one.
        resumed = {bf::FormUrlCodec::Decode(f[0]) + "|" + std::to_string(*avatar) + "|" +
                       std::to_string(*points) + "|" + (shooting ? "shooting" : "placement") + "|" + B(you) +
                       "|" + std::to_string(*left) + "|" + (missed ? std::to_string(*missed) : "-"),
                   shooting, false, ""};
    } else if (c == "RESUME_FLEET") {
        CheckFleetCodec(line);
        bool wellFormed = f.size() == bf::FleetCodec::FieldCount;
        for (std::size_t i = 0; wellFormed && i < f.size(); ++i) {
            // Turns a boolean field into a placeholder 1 so that one test for a value serves all
            // fields. The condition asks whether Boolean found a value, not what it is, so "false"
            // also gives 1.
            const auto value =
                i % 4 == 3 ? std::optional<int>(Boolean(f[i]) ? 1 : std::optional<int>()) : Integer(f[i]);
            wellFormed = value && (i % 4 != 0 || (*value >= 2 && *value <= 5));
        }
        if (!wellFormed) {
            return false;
        }
        resumed.fleet = true;
    } else if (c == "RESUME_SHOT") {
        if (f.size() < 9 || !(Word(f[0], "MINE") || Word(f[0], "THEIRS"))) {
            return false;
        }
        // Drops the leading owner word so that the shot's fields start at index 0, where
        // ShotFields and RevealOnBoard expect them.
        const Line rest{c, "", std::vector<std::string>(f.begin() + 1, f.end())};
        const auto shot = ShotFields(rest);
        // The order matters: the later tests read optionals that only a successful ShotFields
        // guarantees. The shot's own position must also lie within 0 to 9, a limit not applied to
        // the live shot results above.
        if (!shot || !RevealOnBoard(rest) || *Integer(rest.fields[1]) < 0 || *Integer(rest.fields[1]) > 9 ||
            *Integer(rest.fields[2]) < 0 || *Integer(rest.fields[2]) > 9) {
            return false;
        }
        resumed.shots += "|" + B(Word(f[0], "MINE")) + " " + *shot;
    } else if (c == "CHALLENGED" || c == "CHALLENGE_SENT") {
        const auto name = ChallengeName(f);
        const auto seconds = ChallengeSeconds(f);
        if (!name || !seconds) {
            return false;
        }
        frame.calls.push_back((c == "CHALLENGED" ? "onChallenged " : "onChallengeSent ") + *name + "|" +
                              std::to_string(*seconds));
    } else if (c == "CHALLENGE_CLOSED" || c == "CHALLENGE_REFUSED") {
        const auto name = ChallengeName(f);
        if (!name) {
            return false;
        }
        frame.calls.push_back(c == "CHALLENGE_CLOSED" ? "onChallengeClosed " + *name
                                                      : "onChallengeRefused " + *name + "|" + RefusalWord(f));
    } else if (c == "RESUME_END") {
        frame.log.push_back("The match was taken back");
        frame.calls.push_back("onMatchResumed " + resumed.start + "|" + B(resumed.fleet) + resumed.shots);
    }
    // Also reached by commands without a branch, such as NO_MATCH_HELD. They owe only their
    // "COMMAND" log line and leave the phase alone.
    return true;
}

// --- The scene ------------------------------------------------------------------------------------

struct Harness {
    // One receiver object takes all four roles, so calls of different kinds land in one journal
    // and their order relative to each other is checked as well.
    Harness() {
        auto& object = engine.scene.CreateObject("Session");
        manager = &object.AddComponent<MultiplayerGameManager>();
        manager->loggedIncontroller = &receivers;
        manager->gamePlayController = &receivers;
        manager->chat = &receivers;
        manager->challenges = &receivers;
        receivers.manager = manager;
        engine.scene.CreateObject("SoundManager").AddComponent<bf::SoundManager>();
        // Steps once before any input, so what the components do in their first frame does not
        // fall into a checked one.
        engine.Step();
    }
    bf::HeadlessEngine engine;
    Receivers receivers;
    MultiplayerGameManager* manager = nullptr;
};

// Built on the first input and reused by all later ones, never destroyed. State carries over
// between inputs, which is why each input starts by disconnecting.
Harness& Shared() {
    static auto* harness = new Harness();
    return *harness;
}

void CheckFrame(const Frame& expected, const std::vector<std::string>& calls,
                const std::vector<std::string>& log, int number) {
    const auto where = " in frame " + std::to_string(number);
    if (calls != expected.calls) {
        Fail("the calls differ" + where + ": " + std::to_string(calls.size()) + " for " +
                 std::to_string(expected.calls.size()),
             calls.empty() ? "" : calls.back());
    }
    // Comparing the count first keeps the indexing below within range, and guarantees a last line
    // to look at when a drop is expected.
    const std::size_t owed = expected.log.size() + (expected.endsInDrop ? 1 : 0);
    if (log.size() != owed) {
        Fail("the log differs" + where + ": " + std::to_string(log.size()) + " lines for " +
                 std::to_string(owed),
             log.empty() ? "" : log.back());
    }
    for (std::size_t i = 0; i < expected.log.size(); ++i) {
        if (log[i] != expected.log[i]) {
            Fail("a log line differs" + where, log[i]);
        }
    }
    // The notice of the drop must be the frame's last log line, since nothing after the malformed
    // line may be handled in that frame.
    if (expected.endsInDrop && !log.back().starts_with("Dropped a malformed ")) {
        Fail("a malformed line is not logged as dropped" + where, log.back());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto& harness = Shared();
    auto& log = harness.engine.platform.log;
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    // Each input is a connection of its own, from the search on.
    harness.manager->Disconnect();
    // Starts with one frame so that notices and lines have somewhere to go. A further one is added
    // only after a drop.
    std::vector<Frame> frames(1);
    std::vector<Line> lines;
    // The comparison includes the end, so an input closed by LF yields an empty last piece, and an
    // empty input yields one empty line. That line is queued and expected like the rest.
    for (std::size_t start = 0; start <= input.size();) {
        auto end = input.find('\n', start);
        if (end == std::string_view::npos) {
            end = input.size();
        }
        const auto piece = input.substr(start, end - start);
        start = end + 1;
        // Notices are all expected in frame 0, wherever they stand among the lines. They do not
        // touch the phase, so the lines are read as if no notice had come.
        if (!piece.empty() && piece[0] == '\x01') {
            const std::string message(piece.substr(1));
            harness.manager->ClientOnOnDisconnect({message});
            frames[0].calls.push_back("onDisconnect " + message);
        } else {
            // The same piece goes through the client's own parser and through Cut, so a difference
            // in splitting shows up in the calls or the log.
            harness.manager->ClientOnOnServerCommandReceived(bf::NetworkEventArgsBase::FromLine(piece));
            lines.push_back(Cut(piece));
        }
    }
    Phase phase = Phase::Searching;
    for (const auto& line : lines) {
        // With a good line, a malformed one and another good one, frame 0 expects the first two
        // and frame 1 the third. If the last line is the dropped one, the frame added after it
        // must show nothing.
        if (!Expect(line, frames.back(), phase)) {
            frames.back().endsInDrop = true;
            frames.emplace_back();
        }
    }

    for (std::size_t i = 0; i < frames.size(); ++i) {
        // Cleared before each step. On the first pass this also discards what disconnecting and
        // queueing may have recorded.
        harness.receivers.calls.clear();
        log.Clear();
        harness.engine.Step();
        CheckFrame(frames[i], harness.receivers.calls, log.Lines(), static_cast<int>(i));
    }
    // Nothing is left over for a further frame.
    harness.receivers.calls.clear();
    log.Clear();
    harness.engine.Step();
    if (!harness.receivers.calls.empty() || !log.Lines().empty()) {
        Fail("a frame after the last line still handles something");
    }
    return 0;
}
