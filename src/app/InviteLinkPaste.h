#pragma once

#include "common/InviteLink.h"
#include "platform/Component.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace bf {

class GameObject;
class KeyboardFocus;
class TextDisplay;

// Joining a server by pasting its invite link on the start screen, on the start screen's section:
// Ctrl+V reads the clipboard, and text typed into the window that starts with "brinefleet://" is
// taken as a link when Enter ends it (Tab or Escape drops what was typed). A link is read by InviteLink, as
// the command line's is, and the box asks the command line's question (the server's name, address and
// thumbprint) before Join adds the server as a profile and plays on it from now on; Cancel adds nothing. A
// text that is not an invite link says why in the status line. Registers "onJoinClicked" and
// "onJoinCancelled".
class InviteLinkPaste : public Component {
public:
    // What a typed link starts with: typed text is gathered only while it can still become one.
    static constexpr std::string_view Scheme = "brinefleet://";

    // The question's box, its title and its text; set up by the scene.
    GameObject* Box = nullptr;
    TextDisplay* BoxTitle = nullptr;
    TextDisplay* BoxText = nullptr;
    // The line under the start screen's buttons that says what became of a pasted text.
    TextDisplay* Status = nullptr;
    // Its focus is dropped while a link is typed, so the Enter that ends the link presses nothing.
    KeyboardFocus* focus = nullptr;
    // The user's configuration folder the profile is written to; empty: UserConfigDirectory().
    std::filesystem::path profilesFolder;
    // Reads the configuration again once a profile is added (the program reads all its sources, so
    // the command line still comes last); when unset, the profile's values are read over the
    // configuration in use.
    std::function<void()> reloadConfiguration;

    InviteLinkPaste();

    // Reads a pasted or typed text as an invite link: asks about it, or says why it is not one.
    void Offer(std::string_view text);

    // The link being asked about, while the box shows.
    const std::optional<InviteLink>& Pending() const { return pending_; }

    // The box's buttons.
    void onJoinClicked();
    void onJoinCancelled();

protected:
    void Update() override;
    // Leaving the start screen drops the question, the typed text and the status line.
    void OnHidden() override;

private:
    void TakeTypedText(const std::string& text);
    void Say(const std::string& line, bool problem);
    std::filesystem::path Folder() const;

    std::optional<InviteLink> pending_;
    std::string typed_;
};

} // namespace bf
