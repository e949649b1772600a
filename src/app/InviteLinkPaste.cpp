/*
 * Turns pasted or typed text into a pending invite, then settles that invite through the box's two
 * buttons. Update gathers the input and hands a candidate to Offer, which either reports why it
 * does not parse or stores it in pending_ and shows the box. pending_ joins the two halves: while
 * it is set Update reads no input, and joining, cancelling and hiding the screen each reset it,
 * which lets input through again.
 */
#include "app/InviteLinkPaste.h"

#include "app/InviteQuestion.h"
#include "app/ServerProfiles.h"
#include "platform/Clipboard.h"
#include "platform/Configuration.h"
#include "platform/Displays.h"
#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/Scene.h"
#include "platform/Translation.h"
#include "platform/UserConfigDirectory.h"
#include "ui/KeyboardFocus.h"
#include "ui/Palette.h"

#include <algorithm>

namespace bf {

namespace {

// A link copied from a chat or a mail often comes with spaces or a line break around it.
std::string_view Trimmed(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\n";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    // A non-blank character exists here, so the second search cannot fail. For " ab\n" first is 1
    // and the last is 2, giving a length of 2.
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

} // namespace

InviteLinkPaste::InviteLinkPaste() {
    OnMessage("onJoinClicked", [this] { onJoinClicked(); });
    OnMessage("onJoinCancelled", [this] { onJoinCancelled(); });
}

void InviteLinkPaste::Update() {
    if (pending_) {
        // The box is asking; what is pasted or typed meanwhile waits for its answer.
        return;
    }
    const Input& input = GetScene().GetInput();
    if (input.KeyPressed(CharacterKey('v'), Modifiers::Control)) {
        // A paste replaces whatever was half typed, and the return keeps this update's typed text
        // from being gathered as well.
        typed_.clear();
        Offer(GetPlatform().clipboard.Text());
        return;
    }
    // Tab or Escape (moving the focus, going back) leaves a link half typed behind.
    const auto& keys = input.KeyEvents();
    if (std::any_of(keys.begin(), keys.end(), [](const KeyEvent& key) {
            return key.down && (key.key == Key::Tab || key.key == Key::Escape);
        })) {
        typed_.clear();
    }
    // Gathered before Enter is tested, so characters that arrive in the same update as the Enter
    // still belong to the link.
    TakeTypedText(input.TypedText());
    if (typed_.starts_with(Scheme) && input.KeyPressed(Key::Enter)) {
        // Moved into a local and cleared first, so typed_ is already empty for the next link
        // whatever Offer decides; a moved-from string has no guaranteed content.
        const std::string link = std::move(typed_);
        typed_.clear();
        Offer(link);
    }
}

void InviteLinkPaste::TakeTypedText(const std::string& text) {
    for (const char c : text) {
        if (c == '\r' || c == '\n') {
            continue;
        }
        typed_ += c;
        // The first test holds while the scheme is still incomplete ("bri"), the second once it is
        // complete and the rest of the link follows. With "bb" both fail, and the second b is kept
        // as a new start.
        const bool couldBeLink = Scheme.starts_with(typed_) || typed_.starts_with(Scheme);
        if (!couldBeLink || typed_.size() > InviteLink::MaximumLength) {
            // Typing that is not a link starts over, so a stray letter before a link is forgotten.
            typed_ = Scheme.starts_with(std::string_view(&c, 1)) ? std::string(1, c) : std::string();
        }
    }
    // The Enter that ends the link must press no focused button.
    if (!text.empty() && typed_.starts_with(Scheme) && focus != nullptr) {
        focus->Clear();
    }
}

void InviteLinkPaste::Offer(std::string_view text) {
    std::string problem;
    auto invite = InviteLink::Parse(Trimmed(text), &problem);
    if (!invite) {
        GetLog().Write("Invite: the pasted text is not an invite link: " + problem);
        Say(Fill(Tr("Not an invite link: {problem}"), {{"problem", problem}}), true);
        return;
    }
    // Clears the message of an earlier failed attempt before the new question shows.
    Say("", false);
    pending_ = std::move(invite);
    if (BoxTitle != nullptr) {
        BoxTitle->SetText(InviteQuestion::Title(*pending_));
    }
    if (BoxText != nullptr) {
        BoxText->SetText(InviteQuestion::Text(*pending_, InviteQuestion::Layout::Box));
    }
    SetShown(Box, true);
}

void InviteLinkPaste::onJoinClicked() {
    SetShown(Box, false);
    if (!pending_) {
        return;
    }
    // Taken out before the reset because the name is still needed for the messages below; a failed
    // join therefore also ends the question, and the link must be offered again.
    const InviteLink invite = std::move(*pending_);
    pending_.reset();
    std::string problem;
    const ServerProfiles profiles(Folder());
    const auto added = profiles.Join(invite, problem, GetLog());
    if (!added) {
        GetLog().Write("Invite: cannot add " + invite.name + ": " + problem);
        Say(Fill(Tr("Could not add {name}: {problem}"), {{"name", invite.name}, {"problem", problem}}), true);
        return;
    }
    if (reloadConfiguration) {
        reloadConfiguration();
    } else {
        // Without the hook the new profile is first made the selected one, then its values are
        // applied to the configuration in use.
        auto& configuration = GetPlatform().configuration;
        configuration.Set(ServerProfiles::ProfileKey, *added);
        profiles.Apply(configuration, GetLog());
    }
    Say(Fill(Tr("Joined {name}: Multi-player plays on it."), {{"name", invite.name}}), false);
}

void InviteLinkPaste::onJoinCancelled() {
    SetShown(Box, false);
    if (pending_) {
        // Logged before the reset, which destroys the name.
        GetLog().Write("Invite: not joining " + pending_->name);
    }
    pending_.reset();
}

void InviteLinkPaste::OnHidden() {
    SetShown(Box, false);
    pending_.reset();
    typed_.clear();
    Say("", false);
}

void InviteLinkPaste::Say(const std::string& line, bool problem) {
    if (Status == nullptr) {
        return;
    }
    Status->SetText(line);
    Status->colour = problem ? Palette::Hit : Palette::Text;
    // An empty line hides the status object, so Say("", false) is how the callers clear it.
    SetShown(&Status->Object(), !line.empty());
}

std::filesystem::path InviteLinkPaste::Folder() const {
    return profilesFolder.empty() ? UserConfigDirectory() : profilesFolder;
}

} // namespace bf
