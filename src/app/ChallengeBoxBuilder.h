#pragma once

#include "platform/GameObject.h"

namespace bf {

class ChallengeBox;
class GenericButton;
class MultiplayerGameManager;
class TextDisplay;

// Builds the challenge box under a parent that is always shown: an always-active holder with the
// ChallengeBox component, the box ("<name> challenges you", the seconds left, Accept and Decline)
// over every screen, and the one-line notice below the header.
class ChallengeBoxBuilder {
public:
    struct Objects {
        GameObject& Holder;
        ChallengeBox& Controller;
        GameObject& Box;
        GenericButton& AcceptButton;
        GenericButton& DeclineButton;
        GameObject& Notice;
        TextDisplay& NoticeText;
    };

    static Objects Build(GameObject& parent, MultiplayerGameManager* session);
};

} // namespace bf
