#pragma once

#include "platform/GameObject.h"
#include "platform/Translation.h"

namespace bf {

class GenericButton;
class MatchHistory;
class Services;
class TextDisplay;

// Builds the history screen under a parent: a hidden section with the MatchHistory controller, a
// page of pressable rows (two lines each), the status text and the "Newer" and "Older" buttons;
// and the lobby's "History" button that opens it.
class MatchHistoryScreenBuilder {
public:
    // The header's title on this screen.
    static constexpr const char* Title = N_("History");

    struct Objects {
        GameObject& Section;
        MatchHistory& Controller;
        TextDisplay& Status;
        GenericButton& NewerButton;
        GenericButton& OlderButton;
    };

    static Objects Build(GameObject& parent, Services* services);

    // A lobby button in the lobby's style at the given height that goes from the lobby to `section`
    // with the header titled `title`.
    static GenericButton& LobbyButton(GameObject& lobbySection, const char* name, float y,
                                      const char* caption, const char* icon, GameObject& section,
                                      const char* title);
};

} // namespace bf
