#pragma once

namespace bf {

class GameObject;
class Services;

// What every sign-in screen does with a reply that signed the user in (a password, a remembered
// token, a provider's token, a claimed name): the session becomes the remembered login token for the
// next start, and the lobby opens in place of the shown screen, with no header.
class SignedInReply {
public:
    // Remembers the sender's session and goes from `from` to `lobby`; logs and stays when there is
    // no lobby.
    static void EnterLobby(const Services& sender, GameObject* lobby, GameObject& from);
};

} // namespace bf
