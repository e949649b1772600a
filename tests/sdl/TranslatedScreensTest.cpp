/*
 * Builds the whole client in English and again in another language, and compares the two text by
 * text. States lists functions that put later texts on the screens; ShowEveryScreen runs them in
 * order and after each one walks the scene, keeping every text by its path and noting those that
 * Misfit finds too large. The test then reports texts that misfit only in the translation, or that
 * still read as in English. The language is shared by the whole process, so it must be chosen
 * before a client is built.
 */
#include "BuildConfig.h"
#include "account/ServiceTexts.h"
#include "app/GameScene.h"
#include "app/InviteQuestion.h"
#include "app/SceneKit.h"
#include "common/ChallengeCodec.h"
#include "common/InviteLink.h"
#include "match/ChallengeBox.h"
#include "match/GamePlayController.h"
#include "match/MatchEnding.h"
#include "match/MatchStatus.h"
#include "platform/Displays.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/TextMetrics.h"
#include "platform/Translation.h"
#include "screens/ChangePasswordController.h"
#include "screens/FriendsScreen.h"
#include "screens/MatchHistory.h"
#include "screens/MatchReplay.h"
#include "sdl/SdlDriver.h"
#include "sdl/SdlTestPlatform.h"
#include "support/ClientStatics.h"
#include "ui/NavigationHeader.h"
#include "ui/NavigationMain.h"
#include "ui/RankNames.h"
#include "ui/RankPointsRange.h"
#include "ui/SearchIndicator.h"
#include "ui/ShrinkToFit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace bf {
namespace {

// The longest user name the service allows: a name makes a text longer in every language alike.
constexpr const char* LongName = "Wolfeschlegelsteinha";

// The catalogues are read from the build directory, so they must have been built before this test
// runs.
std::filesystem::path Catalogues() {
    return std::filesystem::path(build::BuildDirectory) / "locale";
}

// Measures the lines as they are after wrapping. The result exceeds wrapWidth only when Wrap
// leaves a line longer than that, which is the case Misfit looks for; a text without lines gives
// 0.
float Widest(const TextMetrics& metrics, const std::string& text, float size, float wrapWidth) {
    float widest = 0;
    for (const auto& line : metrics.Wrap(text, size, wrapWidth)) {
        widest = std::max(widest, metrics.Width(line, size));
    }
    return widest;
}

// A rectangle of the scene.
struct Box {
    float left, bottom, right, top;

    bool Holds(const Box& inner) const {
        // The tolerance widens this box, so rounding at an edge is no misfit: with right at 2.00,
        // an inner box reaching 2.02 is still held.
        constexpr float slack = 0.02f;
        return inner.left >= left - slack && inner.right <= right + slack && inner.bottom >= bottom - slack &&
               inner.top <= top + slack;
    }
    bool Overlaps(const Box& other) const {
        // Here the tolerance works the other way and boxes that merely touch do not overlap. One
        // ending at 1.01 and one starting at 1.00 pass, since 1.00 is not less than 1.01 - 0.02.
        constexpr float slack = 0.02f;
        return left < other.right - slack && other.left < right - slack && bottom < other.top - slack &&
               other.bottom < top - slack;
    }
};

// The object's position is taken as the centre of the box, with y growing upwards. A mirrored
// object has a negative scale, and without fabs its left edge would land to the right of its right
// edge.
Box Around(const GameObject& object, Vector2 size) {
    const auto centre = object.Position();
    const auto scale = object.LossyScale();
    const float w = size.x * std::fabs(scale.x);
    const float h = size.y * std::fabs(scale.y);
    return {centre.x - w / 2, centre.y - h / 2, centre.x + w / 2, centre.y + h / 2};
}

// A shade or background over the whole view is the box of nothing.
const ImageDisplay* PanelOf(const GameObject& object) {
    const auto* image = object.GetComponent<ImageDisplay>();
    // Both conditions must hold: an image as wide as the screen but less than 20 high is still a
    // panel. Callers treat nullptr as nothing to stay inside or keep clear of.
    if (image == nullptr || (image->Size().x >= SceneKit::ScreenWidth - 0.01f && image->Size().y >= 20)) {
        return nullptr;
    }
    return image;
}

// The size a text is drawn at: its own, or for a caption that shrinks to fit, the size it shrinks to.
float DrawnSize(const TextDisplay& text, const TextMetrics& metrics) {
    const auto* fit = text.Object().GetComponent<ShrinkToFit>();
    if (fit == nullptr) {
        return text.fontSize;
    }
    // The caption's own width comes first, and its wrap width stands in when it has none.
    const float room = fit->width > 0 ? fit->width : text.wrapWidth;
    const float widest = Widest(metrics, text.Text(), fit->fullSize, text.wrapWidth);
    return widest > room ? std::max(fit->minSize, fit->fullSize * room / widest) : fit->fullSize;
}

// Why a text does not fit the box it is drawn in, by the window's real font, or nothing when it
// does: a line longer than its wrap width (or a shrinking caption's room at the least size it
// shrinks to); the text past the edges of the panel, field or button it is drawn on, of a box's
// frame, or of the view; the text over something drawn beside it (a box's buttons, an icon).
std::optional<std::string> Misfit(const TextDisplay& text, const TextMetrics& metrics) {
    if (text.Text().empty()) {
        return std::nullopt;
    }
    const float size = DrawnSize(text, metrics);
    const auto* fit = text.Object().GetComponent<ShrinkToFit>();
    const float room = fit != nullptr && fit->width > 0 ? fit->width : text.wrapWidth;
    const float widest = Widest(metrics, text.Text(), size, text.wrapWidth);
    // A room of 0 means the text has no width limit of its own; it is then judged only by what
    // surrounds it.
    if (room > 0 && widest > room + 0.02f) {
        return "a line " + std::to_string(widest) + " wide in a room of " + std::to_string(room);
    }
    // A wrapped text takes up its whole column even when its lines are shorter: with a wrap width
    // of 4 and a widest line of 2.5, the box is 4 wide.
    const Vector2 extent{text.wrapWidth > 0 ? std::max(text.wrapWidth, widest) : widest,
                         metrics.LaidOutHeight(text.Text(), size, text.wrapWidth)};
    const Box own = Around(text.Object(), extent);
    const GameObject* parent = text.Object().Parent();
    if (parent == nullptr) {
        return std::nullopt;
    }
    const GameObject* frame = parent->Find("Frame");
    // With neither a panel nor a frame, only the left and right sides of the view count; the huge
    // values leave the height unlimited.
    Box container{-SceneKit::ScreenWidth / 2, -1e9f, SceneKit::ScreenWidth / 2, 1e9f};
    // The parent's own panel comes before a frame. The frame has to be a direct child, because one
    // found deeper down belongs to some other box.
    if (const auto* panel = PanelOf(*parent)) {
        container = Around(*parent, panel->Size());
    } else if (frame != nullptr && frame->Parent() == parent && PanelOf(*frame) != nullptr) {
        container = Around(*frame, PanelOf(*frame)->Size());
    }
    if (!container.Holds(own)) {
        return "out of its box";
    }
    for (const auto* sibling : parent->Children()) {
        // ActiveSelf looks at the sibling alone, so screens that are hidden as a whole are still
        // measured, while a button switched off within its box is not in the way. The frame is
        // skipped because the text is meant to lie over it.
        if (sibling == &text.Object() || sibling == frame || !sibling->ActiveSelf()) {
            continue;
        }
        // Only siblings with an image of their own count, so two texts beside each other are not
        // compared.
        if (const auto* panel = PanelOf(*sibling);
            panel != nullptr && own.Overlaps(Around(*sibling, panel->Size()))) {
            return "over " + sibling->Name();
        }
    }
    return std::nullopt;
}

// Every text of the scene by its path (a name repeated among siblings gets its position).
void Walk(const GameObject& object, const std::string& path,
          const std::function<void(const TextDisplay&, const std::string&)>& visit) {
    std::map<std::string, int> seen;
    for (const auto* child : object.Children()) {
        // The count starts afresh for each parent: two children named Row become /Row and /Row#1.
        // Both languages must create siblings in the same order, or their paths would not name the
        // same texts.
        const int k = seen[child->Name()]++;
        const std::string here = path + "/" + child->Name() + (k > 0 ? "#" + std::to_string(k) : "");
        if (const auto* text = child->GetComponent<TextDisplay>()) {
            visit(*text, here);
        }
        // Inactive objects are walked too, which is how texts on screens that are not open get
        // checked.
        Walk(*child, here, visit);
    }
}

// What a screen shows only later, set through the code that shows it: each state's texts stay
// for the states after it.
std::vector<std::pair<std::string, std::function<void()>>> States(GameScene& client) {
    std::vector<std::pair<std::string, std::function<void()>>> states;
    // The functions below capture these references, which refer to parts of the client and not to
    // locals. They stay good after States returns, but only while the client lives.
    auto& match = *client.Match;
    auto& status = match.status;
    states.push_back({"placement help", [&status] { status.ShowPlacement(); }});
    states.push_back({"waiting for the opponent", [&status] {
                          status.SetOpponentName(LongName);
                          status.ShowWaitingForOpponent();
                      }});
    states.push_back({"the opponent's turn", [&status] { status.ShowTurn(false); }});
    states.push_back({"the player's turn, two turns left", [&status] {
                          status.ShowTurn(true);
                          status.OnMissedTurn();
                      }});
    // Relies on the state before it: that one began the turn and missed once, and this adds the
    // second miss. Moving either would change what is shown.
    states.push_back({"one turn left", [&status] { status.OnMissedTurn(); }});
    states.push_back({"seconds left", [&match] {
                          // The number passed to TrN chooses the plural form, and Fill then puts
                          // the digits in; the two have to agree.
                          match.timerLabel.SetText(
                              Fill(TrN("{seconds} s left", "{seconds} s left", 30), {{"seconds", "30"}}));
                      }});
    states.push_back({"reconnecting", [&match] {
                          match.controller.onReconnecting(30);
                          match.controller.onOpponentAway(30);
                      }});
    for (const bool win : {true, false}) {
        for (const auto ending :
             {MatchEnding::FleetSunk, MatchEnding::GaveUp, MatchEnding::Left, MatchEnding::TimedOut}) {
            states.push_back(
                {"ending " + std::to_string(static_cast<int>(ending)) + (win ? " won" : " lost"),
                 [&match, win, ending] { match.resultEnding.SetText(MatchEndingText(win, ending)); }});
        }
    }
    // Every text of the account service in every box that shows one.
    for (const char* known : ServiceTexts::Known()) {
        // The placeholder is filled first, because Translate is given the finished sentence and
        // has to recognise it with the number already in it.
        const std::string english = Fill(known, {{"seconds", "30"}});
        states.push_back(
            {std::string("service text ") + known, [&client, english] {
                 const auto shown = ServiceTexts::Translate(english);
                 auto& login = *client.Login;
                 // Any of these boxes may have to show a service text, so each text is tried in
                 // all eight, whatever their different sizes.
                 for (auto* box :
                      {&login.LoginError.box, &login.EmailTaken.box, &login.UsernameTaken.box,
                       &login.PasswordBad.box, &login.RequiredFields.box, &login.Providers[0].taken.box,
                       &client.Settings->ChangePassword.PopupFail, &client.Friends->MessageBox}) {
                     box->Find("Text")->GetComponent<TextDisplay>()->SetText(shown);
                 }
                 // These two lines put a sentence of their own before the service's text, so the
                 // pair is measured together, as the longest they get.
                 client.Friends->Status.SetText(std::string(Tr("The search found no one.")) + " " + shown);
                 client.History->Status.SetText(std::string(Tr("The logbook could not be fetched.")) + " " +
                                                shown);
             }});
    }
    for (const char* input :
         {ChangePasswordController::CurrentPasswordEmptyText, ChangePasswordController::NewPasswordEmptyText,
          ChangePasswordController::PasswordsDifferText}) {
        states.push_back({std::string("password check ") + input, [&client, input] {
                              client.Settings->ChangePassword.TextFieldError.SetText(Tr(input));
                          }});
    }
    states.push_back({"lobby", [&client] {
                          auto& lobby = *client.Lobby;
                          lobby.myUsername.SetText(LongName);
                          lobby.myPoints.SetText(
                              Fill(TrN("{points} point", "{points} points", 10000), {{"points", "10000"}}));
                          lobby.myProgressText.SetText(
                              RankNames::ProgressText(0, RankPointsRange::Table()[0]));
                          // 599 seconds is one second short of ten minutes.
                          lobby.searchGameModal.Find("Elapsed")->GetComponent<TextDisplay>()->SetText(
                              SearchIndicator::ElapsedText(599));
                      }});
    for (int rank = 0; rank < 10; ++rank) {
        states.push_back({"rank " + std::to_string(rank), [&client, rank] {
                              client.Lobby->myRankName.SetText(std::string(RankNames::Of(rank)));
                              // The points are the lowest of the rank's own range, so the progress
                              // text always matches the rank shown beside it.
                              client.Lobby->myProgressText.SetText(RankNames::ProgressText(
                                  RankPointsRange::Table()[static_cast<std::size_t>(rank)].RangeMin,
                                  RankPointsRange::Table()[static_cast<std::size_t>(rank)]));
                          }});
    }
    states.push_back({"friends, history and replay", [&client] {
                          client.Friends->Status.SetText(Tr(FriendsScreen::EmptyText));
                          client.Friends->Controller.confirmText->SetText(
                              Fill(Tr("Strike {name} from your crew?"), {{"name", LongName}}));
                          client.History->Status.SetText(Tr(MatchHistory::EmptyText));
                          client.Replay->Status.SetText(
                              Fill(Tr("Shot {step} of {total}: {name} fired at {cell}, {what}{late}."),
                                   {{"step", "100"},
                                    {"total", "100"},
                                    {"name", LongName},
                                    {"cell", "J10"},
                                    {"what", Tr("and sank a ship")},
                                    {"late", Tr(" (time ran out)")}}));
                      }});
    // A history row for every outcome and ending, and a friend's row, with the longest name.
    for (const char* outcome : {"won", "lost", "none"}) {
        // Three outcomes by four endings make twelve states, all written into the first row; no
        // reply from a server is needed. Some pairs may not occur in play, but their texts must
        // fit all the same.
        for (const char* ending : {"sunk", "give_up", "disconnect", "timeouts"}) {
            states.push_back(
                {std::string("history row ") + outcome + " " + ending, [&client, outcome, ending] {
                     MatchHistoryItem item;
                     item.opponent = LongName;
                     item.outcome = outcome;
                     item.ending = ending;
                     item.pointsBefore = 10000;
                     item.pointsAfter = 10016;
                     item.date = "2027-05-22T07:12:05Z";
                     item.shots = 100;
                     auto& row = client.History->Controller.rows[0];
                     row.title->SetText(MatchHistory::TitleOf(item));
                     row.details->SetText(MatchHistory::DetailsOf(item));
                 }});
        }
    }
    for (const bool online : {true, false}) {
        states.push_back({std::string("friend row ") + (online ? "online" : "ashore"), [&client, online] {
                              Services::UserItem item;
                              item.username = LongName;
                              item.points = 10000;
                              item.online = online;
                              auto& row = client.Friends->Controller.rows[0];
                              row.name->SetText(LongName);
                              row.details->SetText(FriendsScreen::DetailsOf(item));
                          }});
    }
    states.push_back(
        {"an invite link's question", [&client] {
             InviteLink invite;
             // Long values throughout: 65535 is the highest port there is, and the name and host
             // are long enough to make the question wrap.
             invite.name = "Harbour Club of the Northern Isles";
             invite.host = "game-server.harbour-club.example.org";
             invite.gamePort = 65535;
             invite.accountPort = 65535;
             invite.thumbprint = std::string(40, 'A');
             // The objects are found by name and used without a check, so these names must match
             // those the start screen gives them.
             auto& box = *client.StartSection.Find("InviteBox");
             box.Find("Title")->GetComponent<TextDisplay>()->SetText(InviteQuestion::Title(invite));
             box.Find("Text")->GetComponent<TextDisplay>()->SetText(
                 InviteQuestion::Text(invite, InviteQuestion::Layout::Box));
             client.StartSection.Find("InviteStatus")
                 ->GetComponent<TextDisplay>()
                 ->SetText(Fill(Tr("Joined {name}: Multi-player plays on it."), {{"name", invite.name}}));
         }});
    // A challenge received, one sent, and each way a sent one comes to nothing.
    states.push_back(
        {"a challenge received", [&client] { client.Challenges->Controller.onChallenged(LongName, 15); }});
    states.push_back(
        {"a challenge sent", [&client] { client.Challenges->Controller.onChallengeSent(LongName, 15); }});
    for (const auto reason :
         {ChallengeCodec::Reason::Declined, ChallengeCodec::Reason::TimedOut, ChallengeCodec::Reason::Busy,
          ChallengeCodec::Reason::Offline, ChallengeCodec::Reason::NotFriend, ChallengeCodec::Reason::Pending,
          ChallengeCodec::Reason::TooOften, ChallengeCodec::Reason::Unknown}) {
        // All refusals go into the same notice, one after another, and each is measured before the
        // next replaces it.
        states.push_back(
            {"a challenge refused " + std::to_string(static_cast<int>(reason)), [&client, reason] {
                 client.Challenges->NoticeText.SetText(ChallengeBox::RefusalText(LongName, reason));
             }});
    }
    states.push_back({"single player", [&client] {
                          client.SinglePlayerScreen->status.SetText(
                              Tr("The computer opponent could not start."));
                      }});
    for (const char* title :
         {"Settings", "Top Scores", "Avatar Select", "Create Account", "Password reset", "Ranks",
          "ChangePassword", "Claim username", "Login", "History", "Friends", "Replay"}) {
        // The header is looked up when the state runs, not when it is listed, so it is the one of
        // the client now alive.
        states.push_back({std::string("title ") + title,
                          [title] { NavigationMain::Instance->Header->TextField->SetText(Tr(title)); }});
    }
    return states;
}

// Every text of the whole client in one language, and the texts that do not fit, each under the
// state it was shown in and its path.
struct Screens {
    // A later state overwrites the text under the same path, so this ends up with the last text of
    // each. Misfits are keyed by state and path together, so one state's misfit does not hide
    // another's.
    std::map<std::string, std::string> texts;
    std::map<std::string, std::string> misfits;
};

Screens ShowEveryScreen(const std::string& language, const std::string& screenshot = {}) {
    test::ResetClientStatics();
    // This has to come before the client is built, because texts set while it is being built are
    // already translated.
    Translation::Use(Catalogues(), language);
    test::SdlTestPlatform platform;
    Scene scene{platform.Services()};
    std::optional<GameScene> client;
    client.emplace(scene);
    test::SdlDriver driver{*platform.sdl, scene};
    driver.Step();
    // Only a call that names a screenshot saves one; the English run names none.
    if (const char* folder = std::getenv("BRINEFLEET_SCREENSHOTS");
        folder != nullptr && *folder != '\0' && !screenshot.empty()) {
        driver.Step(20);
        driver.loop.Redraw();
        EXPECT_TRUE(platform.sdl->window.SavePng(std::string(folder) + "/" + screenshot + ".png"))
            << SDL_GetError();
    }
    Screens screens;
    const auto& metrics = platform.Services().textMetrics;
    const auto collect = [&](const std::string& state) {
        Walk(scene.Root(), "", [&](const TextDisplay& text, const std::string& path) {
            screens.texts[path] = text.Text();
            if (auto why = Misfit(text, metrics)) {
                screens.misfits[state + ": " + path] = *why + ": \"" + text.Text() + "\"";
            }
        });
    };
    // Taken before any state has run, so the texts the client is built with are checked as well.
    collect("built");
    for (const auto& [state, show] : States(*client)) {
        show();
        collect(state);
    }
    client.reset();
    return screens;
}

class TranslatedScreens : public testing::TestWithParam<std::string> {
protected:
    // The chosen language would otherwise carry over into later tests of the same process.
    ~TranslatedScreens() override { Translation::ResetForTests(); }
};

// Each text fits wherever its English fits; a text the translation left in English is one the
// catalogues lack.
TEST_P(TranslatedScreens, EveryTextFitsItsBoxAndNoneIsLeftInEnglish) {
    // English goes first because the language chosen last stays in use: the check of Current and
    // the calls to Tr below need the translated one.
    const auto english = ShowEveryScreen("en");
    const auto translated = ShowEveryScreen(GetParam(), "start-" + GetParam());
    EXPECT_EQ(Translation::Current(), GetParam());
    // The same objects must exist in both languages, since the texts are matched by path.
    EXPECT_EQ(english.texts.size(), translated.texts.size());
    // A text that stays as it is over the following states is told once.
    std::set<std::string> told;
    for (const auto& [where, why] : translated.misfits) {
        // The key is the state, a colon and a space, then the path, so "lobby: /A/B" yields
        // "/A/B".
        const auto path = where.substr(where.find(": ") + 2);
        // State names are not translated, so the same key finds the English result. A text that
        // misfits in English as well is passed over.
        if (english.misfits.count(where) == 0 && told.insert(path + why).second) {
            ADD_FAILURE() << where << ": " << why;
        }
    }
    for (const auto& [path, text] : translated.texts) {
        const auto found = english.texts.find(path);
        if (found == english.texts.end()) {
            ADD_FAILURE() << path << " is not in the English screens";
            continue;
        }
        const auto& before = found->second;
        // A word: two letters in a row ("1x" is a speed, not a word).
        const bool hasWords = std::adjacent_find(text.begin(), text.end(), [](char a, char b) {
                                  // isalpha is undefined for negative values, which the bytes of
                                  // accented letters can be where char is signed; hence the casts.
                                  return std::isalpha(static_cast<unsigned char>(a)) &&
                                         std::isalpha(static_cast<unsigned char>(b));
                              }) != text.end();
        // Names, numbers and the game's own name stay as they are, and so does a text the catalogues
        // translate to itself ("OK", "Avatar"); any other text the same as in English was shown
        // without its translation, or has none.
        const char* translation = Tr(text.c_str());
        // Tr hands back the very pointer it was given when it has no translation. A different
        // pointer with equal text therefore means a catalogue entry that reads the same, as with
        // "OK", and that is no failure.
        const bool same = translation != text.c_str() && text == translation;
        if (text == before && hasWords && text.find(LongName) == std::string::npos && text != "Brinefleet" &&
            !same) {
            ADD_FAILURE() << path << " is still in English: \"" << text << "\"";
        }
    }
}

// Each language is a test of its own and builds its own English client to compare with.
INSTANTIATE_TEST_SUITE_P(GermanAndSpanish, TranslatedScreens, testing::Values("de", "es"));

} // namespace
} // namespace bf
