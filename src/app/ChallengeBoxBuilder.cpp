/*
 * Assembles the challenge box and its notice, and ties them to the game-server session. One
 * component on the holder receives both button messages and keeps pointers to the objects and
 * texts it works with. It and the session point at each other, so a challenge can travel either
 * way.
 */
#include "app/ChallengeBoxBuilder.h"

#include "app/SceneKit.h"
#include "match/ChallengeBox.h"
#include "net/MultiplayerGameManager.h"
#include "platform/Displays.h"
#include "platform/Translation.h"
#include "ui/GenericButton.h"
#include "ui/TypeScale.h"

namespace bf {

namespace {

// Above every screen and its own boxes: a challenge may come whatever shows.
constexpr int BoxOrder = 400;
// Below BoxOrder, so an open box is drawn over the notice.
constexpr int NoticeOrder = 380;
constexpr float NoticeY = 10.85f;

} // namespace

ChallengeBoxBuilder::Objects ChallengeBoxBuilder::Build(GameObject& parent, MultiplayerGameManager* session) {
    auto& holder = SceneKit::Section(parent, "Challenges", true);
    auto& controller = holder.AddComponent<ChallengeBox>();
    controller.multiplayerGameManager = session;
    // Without a session the box is still built, with its session pointer null and nothing pointing
    // back at it.
    if (session != nullptr) {
        session->challenges = &controller;
    }

    auto& box = SceneKit::Modal(holder, "ChallengeBox", "", BoxOrder);
    controller.Box = &box;
    // Relies on the modal having a child named "Text", since the result of Find is used at once.
    controller.BoxText = box.Find("Text")->GetComponent<TextDisplay>();
    controller.Countdown =
        &SceneKit::Label(box, "Countdown", {0, 0.3f, 0}, "", TypeScale::Title, BoxOrder + 3);
    auto& accept = SceneKit::ModalButton(box, "AcceptButton", -3, Tr("Accept"), holder,
                                         "onAcceptChallengeClicked", BoxOrder);
    auto& decline = SceneKit::ModalButton(box, "DeclineButton", 3, Tr("Decline"), holder,
                                          "onDeclineChallengeClicked", BoxOrder);

    auto& notice = SceneKit::Panel(holder, "ChallengeNotice", {0, NoticeY, 0}, {14.4f, 1.4f}, SceneKit::Deck,
                                   NoticeOrder);
    auto& noticeText = SceneKit::Label(notice, "Text", {0, 0, 0}, "", TypeScale::Small, NoticeOrder + 1, 14);
    notice.SetActive(false);
    controller.Notice = &notice;
    controller.NoticeText = &noticeText;
    return {holder, controller, box, accept, decline, notice, noticeText};
}

} // namespace bf
