/*
 * Runs two displays off one clock: a box for a friend's incoming challenge and a one-line notice
 * about the user's own. Challenge events and button presses set the names and deadlines; Update
 * then counts down and hides what has expired. A non-empty from_ means the box is open, a
 * non-empty waitingFor_ means the notice is a countdown, and a noticeUntil_ above zero means the
 * notice still has to be hidden.
 */
#include "match/ChallengeBox.h"

#include "net/MultiplayerGameManager.h"
#include "platform/Displays.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Translation.h"
#include "sound/SoundManager.h"

#include <cmath>

namespace bf {

namespace {

// Rounds up, so 9.2 seconds left reads 10 and 0 appears only at the deadline. The small
// subtraction keeps a rounding error, such as 10.0000001, from showing 11. A passed deadline gives
// 0.
int SecondsLeft(double until, double now) {
    return std::max(0, static_cast<int>(std::ceil(until - now - 1e-6)));
}

std::string WaitingText(const std::string& name, int seconds) {
    return Fill(Tr("Challenge sent to {name}. Waiting for an answer... {seconds}"),
                {{"name", name}, {"seconds", std::to_string(seconds)}});
}

} // namespace

ChallengeBox::ChallengeBox() {
    OnMessage("onAcceptChallengeClicked", [this] { onAcceptChallengeClicked(); });
    OnMessage("onDeclineChallengeClicked", [this] { onDeclineChallengeClicked(); });
}

std::string ChallengeBox::RefusalText(const std::string& name, ChallengeCodec::Reason reason) {
    using Reason = ChallengeCodec::Reason;
    switch (reason) {
    case Reason::Declined:
        return Fill(Tr("{name} declined your challenge."), {{"name", name}});
    case Reason::TimedOut:
        return Fill(Tr("{name} did not answer in time."), {{"name", name}});
    case Reason::Busy:
        return Fill(Tr("{name} is in a match right now."), {{"name", name}});
    case Reason::Offline:
        return Fill(Tr("{name} is not on the game server right now."), {{"name", name}});
    case Reason::NotFriend:
        return Fill(Tr("{name} has not added you as a friend."), {{"name", name}});
    case Reason::Pending:
        return Tr("You have a challenge open already.");
    case Reason::TooOften:
        return Tr("Too many challenges. Wait a moment and try again.");
    // Leaves the switch for the general wording below, which also serves a value outside the named
    // reasons.
    case Reason::Unknown:
        break;
    }
    return Fill(Tr("{name} cannot take your challenge now."), {{"name", name}});
}

void ChallengeBox::Challenge(const std::string& name) {
    if (multiplayerGameManager == nullptr || !multiplayerGameManager->Challenge(name)) {
        Tell(Tr("The game server could not be reached. Please try again in a moment."), NoticeSeconds);
        if (multiplayerGameManager != nullptr) {
            multiplayerGameManager->StayReachable();
        }
        return;
    }
    // Stands until onChallengeSent or onChallengeRefused replaces it, or until its time runs out.
    Tell(Fill(Tr("Challenging {name}..."), {{"name", name}}), NoticeSeconds);
}

void ChallengeBox::onChallenged(const std::string& name, int seconds) {
    from_ = name;
    boxUntil_ = Now() + seconds;
    if (BoxText != nullptr) {
        BoxText->SetText(Fill(Tr("{name} challenges you"), {{"name", name}}));
    }
    if (Countdown != nullptr) {
        Countdown->SetText(std::to_string(seconds));
    }
    SetShown(Box, true);
    if (auto* sound = SoundManager::GetInstance(GetScene())) {
        sound->PlayOneTimeSoundEffect("ring", false, false);
    }
}

// A newer challenge takes over the box, so word that an earlier one has closed must not shut it.
void ChallengeBox::onChallengeClosed(const std::string& name) {
    if (name == from_) {
        CloseBox();
    }
}

void ChallengeBox::onChallengeSent(const std::string& name, int seconds) {
    waitingFor_ = name;
    waitUntil_ = Now() + seconds;
    // The notice lasts exactly as long as the wait, so Update ends the countdown and hides the
    // line together.
    Tell(WaitingText(name, seconds), seconds);
}

void ChallengeBox::onChallengeRefused(const std::string& name, ChallengeCodec::Reason reason) {
    // Cleared first, since Update would otherwise write the countdown over the refusal on its next
    // run.
    waitingFor_.clear();
    Tell(RefusalText(name, reason), NoticeSeconds);
}

void ChallengeBox::onMatchStarting() {
    CloseBox();
    waitingFor_.clear();
    noticeUntil_ = 0;
    SetShown(Notice, false);
}

void ChallengeBox::onAcceptChallengeClicked() {
    Answer(true);
}

void ChallengeBox::onDeclineChallengeClicked() {
    Answer(false);
}

// Does nothing once the box has closed, so a late or repeated press sends no second answer.
void ChallengeBox::Answer(bool accept) {
    if (from_.empty()) {
        return;
    }
    // Copied because CloseBox empties from_, and the answer still needs the name.
    const std::string name = from_;
    CloseBox();
    if (multiplayerGameManager == nullptr || !multiplayerGameManager->AnswerChallenge(name, accept)) {
        GetLog().Write("The answer to a challenge found no connection to the game server");
    }
}

void ChallengeBox::CloseBox() {
    from_.clear();
    SetShown(Box, false);
}

void ChallengeBox::Tell(const std::string& text, double seconds) {
    if (NoticeText != nullptr) {
        NoticeText->SetText(text);
    }
    noticeUntil_ = Now() + seconds;
    SetShown(Notice, true);
}

void ChallengeBox::Update() {
    const double now = Now();
    if (!from_.empty()) {
        // The server closes the challenge at the same time; the box does not wait for its word.
        if (now >= boxUntil_) {
            CloseBox();
        } else if (Countdown != nullptr) {
            Countdown->SetText(std::to_string(SecondsLeft(boxUntil_, now)));
        }
    }
    if (!waitingFor_.empty() && NoticeText != nullptr) {
        NoticeText->SetText(WaitingText(waitingFor_, SecondsLeft(waitUntil_, now)));
    }
    if (noticeUntil_ > 0 && now >= noticeUntil_) {
        noticeUntil_ = 0;
        // Without this the countdown text would go on being rewritten behind the hidden notice.
        waitingFor_.clear();
        SetShown(Notice, false);
    }
}

} // namespace bf
