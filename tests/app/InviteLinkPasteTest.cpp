#include "app/InviteLinkPaste.h"
#include "account/Services.h"
#include "app/GameScene.h"
#include "common/InviteLink.h"
#include "platform/Configuration.h"
#include "platform/Displays.h"
#include "platform/headless/HeadlessEngine.h"
#include "support/ClientStatics.h"
#include "ui/GenericButton.h"
#include "ui/KeyboardFocus.h"
#include "ui/Palette.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace bf {
namespace {

// The whole client on the start screen, with the user's configuration folder in a temporary
// folder: invite links pasted with Ctrl+V or typed into the window.
class InviteLinkPasteTest : public testing::Test {
protected:
    InviteLinkPasteTest() {
        test::ResetClientStatics();
        folder = std::filesystem::temp_directory_path() /
                 ("bf-paste-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        client.emplace(engine.scene);
        client->Start->Invite.profilesFolder = folder;
        engine.Step();
    }
    ~InviteLinkPasteTest() override {
        client.reset();
        Services::ResetInstance();
        std::filesystem::remove_all(folder);
    }

    static InviteLink Harbour() {
        InviteLink invite;
        invite.name = "Harbour Club";
        invite.host = "192.168.1.20";
        invite.gamePort = 9085;
        invite.accountPort = 9443;
        invite.thumbprint = "38DA0123456789ABCDEF0123456789ABCDEF4567";
        return invite;
    }

    void Paste(const std::string& text) {
        engine.platform.clipboard.text = text;
        engine.PressKey(CharacterKey('v'), Modifiers::Control);
    }
    // Types the text a few characters a frame, as a person or an input method delivers it.
    void TypeSlowly(const std::string& text) {
        for (std::size_t i = 0; i < text.size(); i += 7) {
            engine.input.TypeText(text.substr(i, 7));
            engine.Step();
        }
    }

    bool Asking() const { return client->Start->InviteBox.ActiveInHierarchy(); }
    const TextDisplay& Status() const { return client->Start->InviteStatus; }
    std::string BoxText() const {
        return client->Start->InviteBox.Find("Title")->GetComponent<TextDisplay>()->Text() + "\n" +
               client->Start->InviteBox.Find("Text")->GetComponent<TextDisplay>()->Text();
    }

    HeadlessEngine engine;
    std::filesystem::path folder;
    std::optional<GameScene> client;
};

TEST_F(InviteLinkPasteTest, APastedLinkAsksWithTheServersNameAndThumbprintAndJoinMakesItTheServerInUse) {
    // Copied from a chat, with a line break after it.
    Paste("  " + Harbour().Format() + "\n");
    ASSERT_TRUE(Asking());
    const std::string asked = BoxText();
    EXPECT_NE(asked.find("Join Harbour Club?"), std::string::npos) << asked;
    EXPECT_NE(asked.find("Address: 192.168.1.20 (game port 9085, account port 9443)"), std::string::npos);
    EXPECT_NE(asked.find("38DA 0123 4567 89AB CDEF\n0123 4567 89AB CDEF 4567"), std::string::npos) << asked;
    EXPECT_FALSE(std::filesystem::exists(folder)) << "nothing is written before the answer";
    EXPECT_NE(engine.platform.configuration.GetString(Configuration::ServerHost), "192.168.1.20");

    engine.Tap(client->Start->JoinButton.Object());
    EXPECT_FALSE(Asking());
    EXPECT_TRUE(std::filesystem::exists(folder / "servers" / "harbour-club.conf"));
    const auto& configuration = engine.platform.configuration;
    EXPECT_EQ(configuration.GetString(Configuration::ServerHost), "192.168.1.20");
    EXPECT_EQ(configuration.GetString(Configuration::ServerPort), "9085");
    EXPECT_EQ(configuration.GetString(Configuration::ServerThumbprint), Harbour().thumbprint);
    EXPECT_EQ(configuration.GetString(Configuration::AccountServiceUrl), "https://192.168.1.20:9443");
    EXPECT_TRUE(engine.platform.log.Contains("Invite: joined Harbour Club (192.168.1.20"));
    EXPECT_EQ(Status().Text(), "Joined Harbour Club: Multi-player plays on it.");
    EXPECT_TRUE(client->StartSection.ActiveInHierarchy());
}

TEST_F(InviteLinkPasteTest, CancelAndEscapeAddNothing) {
    const std::string host = engine.platform.configuration.GetString(Configuration::ServerHost);
    for (const bool escape : {false, true}) {
        Paste(Harbour().Format());
        ASSERT_TRUE(Asking());
        if (escape) {
            engine.PressKey(Key::Escape);
        } else {
            engine.Tap(client->Start->JoinCancelButton.Object());
        }
        EXPECT_FALSE(Asking()) << escape;
        EXPECT_TRUE(client->StartSection.ActiveInHierarchy()) << escape;
    }
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_EQ(engine.platform.configuration.GetString(Configuration::ServerHost), host);
    EXPECT_EQ(engine.platform.log.Count("Invite: not joining Harbour Club"), 2);
}

// A link typed into the window (or delivered by an input method) counts once Enter ends it; the
// Enter presses no button, and text typed before it that is no link is forgotten.
TEST_F(InviteLinkPasteTest, ATypedLinkIsAskedAboutWhenEnterEndsItAndPressesNothing) {
    engine.PressKey(Key::Tab);
    ASSERT_NE(client->Keyboard.Focused(), nullptr) << "a button has the focus";
    TypeSlowly("hello ");
    TypeSlowly(Harbour().Format());
    EXPECT_FALSE(Asking()) << "not before Enter";
    engine.PressKey(Key::Enter);
    ASSERT_TRUE(Asking());
    EXPECT_TRUE(client->StartSection.ActiveInHierarchy()) << "the focused button was not pressed";
    EXPECT_EQ(client->Start->Invite.Pending(), Harbour());

    // Typing that never starts a link, or a link left half typed by Escape, ended by Enter, is no
    // concern of the start screen.
    engine.Tap(client->Start->JoinCancelButton.Object());
    for (const bool escape : {false, true}) {
        TypeSlowly(escape ? Harbour().Format().substr(0, 30) : "brine-");
        if (escape) {
            engine.PressKey(Key::Escape);
        }
        engine.PressKey(Key::Enter);
        EXPECT_FALSE(Asking()) << escape;
        EXPECT_FALSE(Status().Object().ActiveInHierarchy()) << escape;
    }
}

// Whatever is wrong with a link is said in one line, in the hit colour, and nothing is asked.
TEST_F(InviteLinkPasteTest, AMalformedLinkSaysWhatIsWrongInOneLine) {
    InviteLink badThumbprint = Harbour();
    badThumbprint.thumbprint = "38DA";
    struct Case {
        std::string text;
        bool typed;
        std::string says;
    };
    const std::vector<Case> cases = {
        {badThumbprint.Format(), false, "Not an invite link: the thumbprint must be 40 hexadecimal digits"},
        {"brinefleet://join?name=x&host=bad%20host&game=1&account=2", true,
         "Not an invite link: the host is not a host name or address"},
        {"brinefleet://open?x", true, "Not an invite link: an invite link starts with brinefleet://join?"},
        {"a shopping list", false, "Not an invite link: an invite link starts with brinefleet://join?"},
    };
    for (const auto& [text, typed, says] : cases) {
        SCOPED_TRACE(text);
        if (typed) {
            TypeSlowly(text);
            engine.PressKey(Key::Enter);
        } else {
            Paste(text);
        }
        EXPECT_FALSE(Asking());
        ASSERT_TRUE(Status().Object().ActiveInHierarchy());
        EXPECT_EQ(Status().Text(), says);
        EXPECT_EQ(Status().Text().find('\n'), std::string::npos);
        EXPECT_EQ(Status().colour, Palette::Hit);
    }
    EXPECT_FALSE(std::filesystem::exists(folder));

    // A good link after a bad one clears the line.
    Paste(Harbour().Format());
    EXPECT_TRUE(Asking());
    EXPECT_FALSE(Status().Object().ActiveInHierarchy());
}

} // namespace
} // namespace bf
