#pragma once

#include <string>

#include "platform/Translation.h"

namespace bf {

class GameObject;
class Services;
class TextDisplay;
struct ServicesEventArgs;

// What every sign-in screen does with a reply that signed the user in (a password, a remembered
// token, a provider's token, a claimed name): the session becomes the remembered login token for the
// next start, and the lobby opens in place of the shown screen, with no header.
class SignedInReply {
public:
    // Remembers the sender's session and goes from `from` to `lobby`; logs and stays when there is
    // no lobby.
    static void EnterLobby(const Services& sender, GameObject* lobby, GameObject& from);

    // What a failed sign-in tells the player: the service's own text, or that the server could not
    // be reached when no answer of the service's came back.
    static std::string FailureText(const ServicesEventArgs& e);
    static constexpr const char* UnreachableText = N_("Could not reach the server.");

    // Shows a failed sign-in's text in an error box.
    static void ShowFailure(const ServicesEventArgs& e, GameObject* box, TextDisplay* text);
};

} // namespace bf
