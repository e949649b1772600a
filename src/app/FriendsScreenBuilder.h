#pragma once

#include "platform/GameObject.h"
#include "platform/Translation.h"

#include <array>

namespace bf {

class FriendsScreen;
class GenericButton;
class Services;
class TextDisplay;
class TextInputBehaviour;

// Builds the friends screen under a parent: a hidden section with the FriendsScreen controller,
// the search field with its button and result rows ("Add" on each), a page of friend rows
// (portrait, name, points and presence, rank, "Remove"), the "Newer" and "Older" buttons, the
// removal's confirmation and the message box.
class FriendsScreenBuilder {
public:
    static constexpr const char* Title = N_("Friends");

    struct Objects {
        GameObject& Section;
        FriendsScreen& Controller;
        TextInputBehaviour& SearchField;
        GenericButton& SearchButton;
        std::array<GenericButton*, 3> AddButtons;
        std::array<GenericButton*, 4> RemoveButtons;
        GenericButton& NewerButton;
        GenericButton& OlderButton;
        TextDisplay& Status;
        GameObject& ConfirmBox;
        GenericButton& ConfirmRemoveButton;
        GenericButton& KeepButton;
        GameObject& MessageBox;
        GenericButton& MessageOkButton;
    };

    static Objects Build(GameObject& parent, Services* services);
};

} // namespace bf
