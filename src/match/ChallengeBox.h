#pragma once

#include "net/ChallengeEvents.h"
#include "platform/Component.h"

#include <string>

namespace bf {

class GameObject;
class MultiplayerGameManager;
class TextDisplay;

// Challenges between friends, over whatever screen shows. A friend's challenge opens a box,
// "<name> challenges you", with Accept, Decline and the seconds left; the user's own challenge
// shows one line below the header while it waits for an answer, then why no match came of
// it. The component sits on an object that is always active; registers "onAcceptChallengeClicked"
// and "onDeclineChallengeClicked".
class ChallengeBox : public Component, public ChallengeEvents {
public:
    // How long the line telling why a challenge came to nothing stays, in seconds.
    static constexpr double NoticeSeconds = 6;

    // Set up by the scene.
    MultiplayerGameManager* multiplayerGameManager = nullptr;
    GameObject* Box = nullptr;
    TextDisplay* BoxText = nullptr;
    TextDisplay* Countdown = nullptr;
    GameObject* Notice = nullptr;
    TextDisplay* NoticeText = nullptr;

    ChallengeBox();

    // Challenges a friend by name (the friends screen's "Challenge"); without a connection the
    // line says so and the lobby's connection is asked for again.
    void Challenge(const std::string& name);
    void onAcceptChallengeClicked();
    void onDeclineChallengeClicked();

    void onChallenged(const std::string& name, int seconds) override;
    void onChallengeClosed(const std::string& name) override;
    void onChallengeSent(const std::string& name, int seconds) override;
    void onChallengeRefused(const std::string& name, ChallengeCodec::Reason reason) override;
    void onMatchStarting() override;

    // The line the challenger reads when a challenge comes to nothing.
    static std::string RefusalText(const std::string& name, ChallengeCodec::Reason reason);
    // Who challenges the user now, or empty.
    const std::string& From() const { return from_; }

protected:
    void Update() override;

private:
    void Answer(bool accept);
    void Tell(const std::string& text, double seconds);
    void CloseBox();

    std::string from_;
    double boxUntil_ = 0;
    // The user's challenge waiting for its answer, and until when; the line's own end.
    std::string waitingFor_;
    double waitUntil_ = 0;
    double noticeUntil_ = 0;
};

} // namespace bf
