#include "account/Services.h"
#include "app/AvatarSelectionBuilder.h"
#include "app/GameScene.h"
#include "app/InviteLinkPaste.h"
#include "app/LeaderboardScreenBuilder.h"
#include "app/SettingsScreensBuilder.h"
#include "board/BoardSquare.h"
#include "board/BoatHolder.h"
#include "board/DragShip.h"
#include "board/GameBoard.h"
#include "board/KeyboardShooting.h"
#include "common/Boat.h"
#include "common/InviteLink.h"
#include "match/GameFinish.h"
#include "platform/Configuration.h"
#include "platform/Displays.h"
#include "platform/Scene.h"
#include "platform/Shape.h"
#include "screens/Leaderboard.h"
#include "screens/LeaderboardItem.h"
#include "sdl/SdlDriver.h"
#include "sdl/SdlTestPlatform.h"
#include "sdl/VirtualGamepad.h"
#include "sound/ClipSynth.h"
#include "support/ClientStatics.h"
#include "support/HttpsTestServer.h"
#include "support/LoopbackPeers.h"
#include "support/SignInReply.h"
#include "support/TlsTestServer.h"
#include "ui/FocusRing.h"
#include "ui/GenericButton.h"
#include "ui/KeyboardFocus.h"
#include "ui/NavigationMain.h"
#include "ui/SinglePlayerMultiPlayerController.h"
#include "ui/TextInputBehaviour.h"
#include "ui/TypeScale.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <tuple>
#include <utility>

namespace bf {
namespace {

using namespace std::chrono_literals;

// The whole client in an SDL window on the dummy drivers, with the account service and the game
// server on loopback peers, played with synthetic mouse and keyboard events only.
class WholeClientOnSdl : public testing::Test {
protected:
    static constexpr const char* Session = "fresh-session-77aa";
    // Eight players, more than the leaderboard's view holds, with names short, long and of two words.
    static constexpr const char* LeaderboardReply =
        R"({"hasError":false,"list":[{"username":"Marguerite Hollis","avatar":4,"points":9120},)"
        R"({"username":"Bo","avatar":7,"points":7400},{"username":"Captain Ortega","avatar":1,"points":5210},)"
        R"({"username":"Lu","avatar":9,"points":3380},{"username":"Tamsin","avatar":3,"points":2150},)"
        R"({"username":"Wingleberry","avatar":5,"points":990},{"username":"Ike","avatar":6,"points":340},)"
        R"({"username":"ann","avatar":2,"points":120}]})";

    WholeClientOnSdl() {
        test::ResetClientStatics();
        auto& config = platform.configuration;
        test::UseAccountService(config, account);
        test::UseGameServer(config, game);
        account.ReplyByPath({
            {"/login.php", {200, "OK", test::SignInReply(Session, "ann").Json()}},
            {"/leaderboard.php", {200, "OK", LeaderboardReply}},
            {"/game_register/register_device.php",
             {200, "OK", R"({"hasError":false,"device_id":41,"release_manager":{"update_required":false}})"}},
        });
        client.emplace(scene);
        driver.Step();
    }
    ~WholeClientOnSdl() override {
        client.reset();
        Services::ResetInstance();
    }

    // The next line the game server receives, frames running meanwhile: the search's lines go out
    // from the frame loop once its connection, made on a worker thread, stands.
    std::string NextLine(TlsTestServer::Connection& peer) {
        std::optional<std::string> line;
        driver.StepUntil([&] {
            line = peer.ReadLine(std::chrono::milliseconds(1));
            return line.has_value();
        });
        return line.value_or("<nothing>");
    }

    // With BRINEFLEET_SCREENSHOTS naming a folder, writes the window as it is now to NAME.png there
    // (scripts/screenshots collects every screen this way).
    void Snap(const std::string& name) {
        const char* folder = std::getenv("BRINEFLEET_SCREENSHOTS");
        if (folder == nullptr || *folder == '\0') {
            return;
        }
        driver.Step(20);
        driver.loop.Redraw();
        EXPECT_TRUE(platform.sdl->window.SavePng(std::string(folder) + "/" + name + ".png"))
            << SDL_GetError();
    }

    // Signs in as ann from the start screen, typing the e-mail address and the password.
    void SignIn();

    // With the leaderboard shown: its rows' names line up, and once the wheel has scrolled the
    // list, nothing of a row is drawn outside the view.
    void CheckLeaderboard();

    // Presses a key in a frame of its own.
    void Press(SDL_Keycode key, Uint16 modifiers = KMOD_NONE) {
        driver.Key(key, modifiers);
        driver.Step();
    }

    // Whether the focus ring's top bar is drawn just above a button, in the window as drawn now.
    bool RingDrawnAbove(const GenericButton& button) {
        driver.loop.Redraw();
        test::SurfacePtr shot(platform.sdl->window.ReadPixels());
        const Rect r = FocusRing::BoundsOf(*button.Object().GetComponent<Shape2D>());
        const float top = r.y + r.height + FocusRing::Gap + FocusRing::Width / 2;
        const auto at = driver.WindowPointOf(Vector3{r.x + r.width / 2, top, 0});
        const auto c = test::PixelAt(shot.get(), at.x, at.y);
        // The ring's cyan (94, 242, 255), which no button face or background uses.
        return c.r < 140 && c.g > 200 && c.b > 220;
    }

    test::HttpsTestServer account;
    TlsTestServer game;
    test::SdlTestPlatform platform{
        540, 960, [](const std::string& clip) { return ClipSynth::Synthesise(clip).samples; }};
    Scene scene{platform.Services()};
    test::SdlDriver driver{*platform.sdl, scene};
    std::optional<GameScene> client;
};

void WholeClientOnSdl::SignIn() {
    auto& lobby = client->Lobby->lobbySection;
    auto& login = *client->Login;
    Snap("start");
    // Multi-player opens the login screen; the name and password are typed into their fields.
    driver.Click(client->Start->MultiPlayerButton.Object());
    ASSERT_TRUE(driver.StepUntil([&] { return login.LoginSection.ActiveInHierarchy(); }));
    driver.Step(5);
    Snap("login");
    driver.Click(login.Username.object);
    driver.Type("ann@exa");
    driver.Type("mple.comx");
    driver.Key(SDLK_BACKSPACE);
    driver.Key(SDLK_RETURN);
    driver.Step(2);
    driver.Click(login.Password.object);
    driver.Type("s3cret!");
    driver.Key(SDLK_RETURN);
    driver.Step(2);
    EXPECT_EQ(login.Username.input.Title, "ann@example.com");
    EXPECT_EQ(login.Password.input.Title, "s3cret!");

    driver.Click(login.LoginButton.Object());
    ASSERT_TRUE(driver.StepUntil([&] { return lobby.ActiveInHierarchy(); }));
    const auto requests = account.Requests();
    const auto sent =
        std::find_if(requests.begin(), requests.end(), [](const auto& r) { return r.path == "/login.php"; });
    ASSERT_NE(sent, requests.end());
    EXPECT_EQ(sent->Field("email"), "ann@example.com");
    EXPECT_EQ(sent->Field("password"), "s3cret!");
}

void WholeClientOnSdl::CheckLeaderboard() {
    auto& screen = *client->Leaderboard;
    ASSERT_TRUE(driver.StepUntil([&] { return !screen.LoadingPopup.ActiveSelf(); }));
    const auto& rows = screen.Controller.addedItems;
    ASSERT_EQ(rows.size(), 8u);
    driver.Step(5);

    // The text of the rows the view shows in full: what differs from the same rows with no names
    // and no points. Names start at one left edge right of the portrait, points end at one right
    // edge left of the rank icon.
    driver.loop.Redraw();
    test::SurfacePtr shot(platform.sdl->window.ReadPixels());
    const std::vector<GameObject*> shown(rows.end() - 4, rows.end());
    std::vector<std::pair<std::string, std::string>> texts;
    for (auto* row : shown) {
        auto& item = *row->GetComponent<LeaderboardItem>();
        texts.emplace_back(item.UsernameTitle->Text(), item.Points->Text());
        item.UsernameTitle->SetText("");
        item.Points->SetText("");
    }
    driver.Step();
    driver.loop.Redraw();
    test::SurfacePtr blank(platform.sdl->window.ReadPixels());
    const float scale = LeaderboardScreenBuilder::ContentScale;
    std::vector<int> nameStarts;
    std::vector<int> pointsEnds;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        auto& item = *shown[i]->GetComponent<LeaderboardItem>();
        item.UsernameTitle->SetText(texts[i].first);
        item.Points->SetText(texts[i].second);
        const auto middle = driver.WindowPointOf(*shown[i]);
        const int portraitRight =
            driver.WindowPointOf(shown[i]->Find("Avatar")->Position() + Vector3{35 * scale, 0, 0}).x;
        const int rankLeft =
            driver.WindowPointOf(shown[i]->Find("RankIcon")->Position() - Vector3{30 * scale, 0, 0}).x;
        int first = shot->w;
        int last = -1;
        for (int y = middle.y - 50; y <= middle.y + 50; ++y) {
            for (int x = 0; x < shot->w; ++x) {
                const auto a = test::PixelAt(shot.get(), x, y);
                const auto b = test::PixelAt(blank.get(), x, y);
                if (a.r != b.r || a.g != b.g || a.b != b.b) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
            }
        }
        EXPECT_GT(first, portraitRight) << texts[i].first << ": over the portrait";
        EXPECT_LT(last, rankLeft) << texts[i].second << ": under the rank icon";
        nameStarts.push_back(first);
        pointsEnds.push_back(last);
    }
    driver.Step();
    for (std::size_t i = 1; i < shown.size(); ++i) {
        EXPECT_NEAR(nameStarts[i], nameStarts[0], 3) << texts[i].first << ": names start at one left edge";
        EXPECT_NEAR(pointsEnds[i], pointsEnds[0], 3) << texts[i].second << ": points end at one right edge";
    }

    // A notch down the list: the best row is scrolled out above the view, the next is cut.
    const auto view = screen.View.ViewportInScene();
    const auto viewTop = driver.WindowPointOf(Vector3{0, view.y + view.height, 0}).y;
    const auto viewBottom = driver.WindowPointOf(Vector3{0, view.y, 0}).y;
    driver.MouseMove(driver.WindowPointOf(Vector3{0, view.y + view.height / 2, 0}));
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = -1;
    wheel.wheel.preciseY = -1;
    wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&wheel);
    driver.Step();
    EXPECT_LT(screen.View.VerticalNormalizedPosition(), 1) << "the wheel scrolled the list";
    // Rows are 80 row units high: the best lies wholly above the view's top, the second across it.
    const int halfRow = driver.WindowPointOf(Vector3{0, 0, 0}).y -
                        driver.WindowPointOf(Vector3{0, 40 * LeaderboardScreenBuilder::ContentScale, 0}).y;
    const auto rowY = [&](int entry) { return driver.WindowPointOf(*rows[rows.size() - entry]).y; };
    EXPECT_LT(rowY(1) + halfRow, viewTop);
    EXPECT_LT(rowY(2) - halfRow, viewTop);
    EXPECT_GT(rowY(2) + halfRow, viewTop);
    driver.Step(2);
    driver.loop.Redraw();
    test::SurfacePtr scrolled(platform.sdl->window.ReadPixels());
    // The same frame without the rows: outside the view the two are the same, pixel for pixel.
    screen.ContentHolder.SetActive(false);
    driver.Step();
    driver.loop.Redraw();
    test::SurfacePtr bare(platform.sdl->window.ReadPixels());
    screen.ContentHolder.SetActive(true);
    driver.Step();
    int outside = 0;
    int inside = 0;
    for (int y = 0; y < scrolled->h; ++y) {
        for (int x = 0; x < scrolled->w; x += 2) {
            const auto a = test::PixelAt(scrolled.get(), x, y);
            const auto b = test::PixelAt(bare.get(), x, y);
            if (a.r != b.r || a.g != b.g || a.b != b.b) {
                ++(y >= viewTop && y < viewBottom ? inside : outside);
            }
        }
    }
    EXPECT_GT(inside, 1000) << "the rows are drawn in the view";
    EXPECT_EQ(outside, 0) << "pixels of rows drawn outside the view";
}

TEST_F(WholeClientOnSdl, SignsInWithTypedCredentialsAndPlaysAMatchWithMouseAndKeys) {
    auto& lobby = client->Lobby->lobbySection;

    SignIn();
    Snap("lobby");

    // A search connects, authenticates and asks for a match.
    driver.Click(client->Lobby->randomOpponentButton.Object());
    driver.StepSeconds(0.2);
    auto peer = game.NextConnection(5000ms);
    ASSERT_TRUE(peer && peer->WaitForHandshake());
    EXPECT_EQ(NextLine(*peer), std::string("\xEF\xBB\xBF") + "AUTH ann@example.com " + Session + " " +
                                   platform.configuration.GetString(Configuration::Version) + " ios");
    EXPECT_EQ(NextLine(*peer), "FIND_MATCH");

    peer->SendLine("MATCH_FOUND Bob+Stone 3 1250");
    ASSERT_TRUE(driver.StepUntil([&] { return client->Lobby->startingMatchSection.ActiveInHierarchy(); }));
    Snap("match-found");
    driver.StepSeconds(3.1);
    auto& match = *client->Match;
    ASSERT_TRUE(match.section.ActiveInHierarchy());
    driver.Step(30);
    Snap("placement");

    // A mouse drag moves the two-cell ship by whole cells to a free place; a drop where it may not
    // lie puts it back. Some of the four neighbouring places is free for it.
    auto& boat = *match.board.drags[0]->boat;
    const auto cell = driver.WindowPointOf(*match.board.cells[0]);
    const auto right = driver.WindowPointOf(*match.board.cells[1]);
    const auto below = driver.WindowPointOf(*match.board.cells[10]);
    const SDL_Point pitch{right.x - cell.x, below.y - cell.y};
    ASSERT_GT(pitch.x, 0);
    ASSERT_GT(pitch.y, 0);
    bool moved = false;
    for (const auto& [dx, dy] :
         {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {2, 0}, {-2, 0}, {0, 2}, {0, -2}}) {
        const Boat before = boat;
        const auto from = driver.WindowPointOf(*match.board.ships[0]);
        driver.Drag(from, {from.x + dx * pitch.x, from.y + dy * pitch.y});
        driver.Step(30);
        if (boat.X == before.X + dx && boat.Y == before.Y + dy) {
            moved = true;
            break;
        }
        EXPECT_EQ(boat.X, before.X) << "a refused drop puts the ship back";
        EXPECT_EQ(boat.Y, before.Y);
    }
    EXPECT_TRUE(moved) << "no drag moved the ship";

    // Ready sends the fleet; the server fixes it and lets the user shoot first.
    driver.Click(match.readyButton.Object());
    // The fleet goes out as it was dragged.
    EXPECT_EQ(NextLine(*peer).rfind(
                  "PLACE_SHIPS 2 " + std::to_string(boat.X) + " " + std::to_string(boat.Y) + " ", 0),
              0u);
    peer->SendLine("SHIPS_PLACED 2 0 0 True 3 0 2 True 4 0 4 True 5 0 6 True");
    peer->SendLine("SHOOTING_STARTS YOU_FIRST");
    ASSERT_TRUE(driver.StepUntil(
        [&] { return !match.gridBlocker.ActiveSelf() && match.board.shootingGrid.ActiveInHierarchy(); }));
    driver.Step(60);
    const auto marked = [&](int x, int y, bool hit) {
        const auto* square = match.board.cells[x + 10 * y]->GetComponent<BoardSquare>();
        return (hit ? square->ShotSucceed : square->ShotMissed)->ActiveInHierarchy();
    };

    // A hit on (2, 7); the opponent misses; a miss on (3, 7).
    driver.Click(*match.board.cells[2 + 10 * 7]);
    EXPECT_EQ(NextLine(*peer), "SHOOT 2 7");
    peer->SendLine("MY_SHOT_RESULT True 2 7 False 0 0 0 False");
    peer->SendLine("OPPONENT_SHOT_RESULT False 9 9 False 0 0 0 False");
    ASSERT_TRUE(driver.StepUntil([&] { return marked(2, 7, true) && !match.gridBlocker.ActiveSelf(); }));
    driver.Step(10);
    driver.Click(*match.board.cells[3 + 10 * 7]);
    EXPECT_EQ(NextLine(*peer), "SHOOT 3 7");
    peer->SendLine("MY_SHOT_RESULT False 3 7 False 0 0 0 False");
    ASSERT_TRUE(driver.StepUntil([&] { return marked(3, 7, false); }));

    // In one drawn frame the two cells look different, in brightness and not only in hue.
    driver.loop.Redraw();
    test::SurfacePtr shot(platform.sdl->window.ReadPixels());
    const auto brightness = [&](int x, int y) {
        const auto at = driver.WindowPointOf(*match.board.cells[x + 10 * y]);
        std::vector<int> block;
        for (int dy = -6; dy <= 6; dy += 2) {
            for (int dx = -6; dx <= 6; dx += 2) {
                const auto c = test::PixelAt(shot.get(), at.x + dx, at.y + dy);
                block.push_back((c.r * 30 + c.g * 59 + c.b * 11) / 100 / 32);
            }
        }
        return block;
    };
    EXPECT_NE(brightness(2, 7), brightness(3, 7));
    Snap("shooting");

    peer->SendLine("GAME_RESULT True 120 145 1250 1225");
    ASSERT_TRUE(driver.StepUntil([&] { return match.endGameScreen.Object().ActiveInHierarchy(); }));
    EXPECT_EQ(client->AccountService.myPoints, 145);
    driver.StepSeconds(2);
    Snap("result");

    // The match's sounds were played on the mixer.
    const auto& started = platform.sdl->audio.Started();
    for (const char* clip : {"found_game", "shot_missed", "win_game"}) {
        EXPECT_NE(std::find(started.begin(), started.end(), clip), started.end()) << clip;
    }

    // Play again returns to the lobby and closes the connection.
    driver.StepSeconds(1);
    driver.Click(match.playAgainButton.Object());
    EXPECT_TRUE(peer->WaitForPeerClose());
    EXPECT_TRUE(lobby.ActiveInHierarchy());

    // The password and session string never reached the log.
    for (const auto& line : platform.log.Lines()) {
        EXPECT_EQ(line.find("s3cret!"), std::string::npos) << line;
        EXPECT_EQ(line.find(Session), std::string::npos) << line;
    }
}

TEST_F(WholeClientOnSdl, PlaysAMatchWithTheKeyboardAlone) {
    SignIn();
    auto& focus = client->Keyboard;
    auto& random = client->Lobby->randomOpponentButton;

    // Tab walks the lobby's buttons in reading order and wraps round; Shift-Tab walks back.
    const auto pressables = focus.Pressables();
    ASSERT_GE(pressables.size(), 3u);
    ASSERT_NE(std::find(pressables.begin(), pressables.end(), &random), pressables.end());
    EXPECT_EQ(focus.Focused(), nullptr);
    for (auto* expected : pressables) {
        Press(SDLK_TAB);
        EXPECT_EQ(focus.Focused(), expected);
    }
    Press(SDLK_TAB);
    EXPECT_EQ(focus.Focused(), pressables.front());
    Press(SDLK_TAB, KMOD_LSHIFT);
    EXPECT_EQ(focus.Focused(), pressables.back());
    Press(SDLK_TAB, KMOD_RSHIFT);
    EXPECT_EQ(focus.Focused(), pressables[pressables.size() - 2]);

    // The ring is drawn around the focused button and around no other.
    while (focus.Focused() != &random) {
        Press(SDLK_TAB);
    }
    EXPECT_TRUE(RingDrawnAbove(random));
    Press(SDLK_TAB);
    EXPECT_FALSE(RingDrawnAbove(random));
    EXPECT_TRUE(RingDrawnAbove(*focus.Focused()));
    Press(SDLK_TAB, KMOD_LSHIFT);

    // Enter presses it: the search starts.
    Press(SDLK_RETURN);
    driver.StepSeconds(0.2);
    auto peer = game.NextConnection(5000ms);
    ASSERT_TRUE(peer && peer->WaitForHandshake());
    NextLine(*peer); // AUTH
    EXPECT_EQ(NextLine(*peer), "FIND_MATCH");
    peer->SendLine("MATCH_FOUND Bob+Stone 3 1250");
    auto& match = *client->Match;
    ASSERT_TRUE(driver.StepUntil([&] { return match.section.ActiveInHierarchy(); }, 10));
    driver.Step(30);
    EXPECT_EQ(focus.Focused(), nullptr) << "the lobby's button left with its screen";

    // The arrows move the selected two-cell ship a cell, R turns it; the fleet stays legal.
    const Boat& boat = BoatHolder::RecordOf(*match.board.ships[0]);
    const Boat start = boat;
    const auto pressedMoves = [&](SDL_Keycode key, int dx, int dy) {
        const Boat before = boat;
        Press(key);
        return boat.X == before.X + dx && boat.Y == before.Y + dy;
    };
    // A ship in the way is jumped over, so compare only where nothing blocks: the cell is free.
    EXPECT_TRUE(pressedMoves(SDLK_DOWN, 0, 1) || boat.Y > start.Y + 1);
    EXPECT_TRUE(pressedMoves(SDLK_UP, 0, -1) || boat.Y < start.Y);
    const bool horizontal = boat.IsHorizontal;
    Press(SDLK_r);
    EXPECT_NE(boat.IsHorizontal, horizontal) << "R turns the ship";
    Press(SDLK_r);
    EXPECT_EQ(boat.IsHorizontal, horizontal);
    Press(SDLK_RIGHT);
    const Boat placed = boat;
    EXPECT_NE(placed.X, start.X) << "Right moved it";

    // Enter is Ready: the fleet goes out as the keys laid it.
    Press(SDLK_RETURN);
    EXPECT_EQ(NextLine(*peer).rfind(
                  "PLACE_SHIPS 2 " + std::to_string(placed.X) + " " + std::to_string(placed.Y) + " ", 0),
              0u);
    peer->SendLine("SHIPS_PLACED 2 0 0 True 3 0 2 True 4 0 4 True 5 0 6 True");
    peer->SendLine("SHOOTING_STARTS YOU_FIRST");
    ASSERT_TRUE(driver.StepUntil(
        [&] { return !match.gridBlocker.ActiveSelf() && match.board.shootingGrid.ActiveInHierarchy(); }));
    driver.Step(60);

    // The turn begins on the grid at its centre, wherever Tab had left the focus; the arrows move
    // the crosshair from cell to cell and Enter shoots.
    auto* shooting = match.board.shootingGrid.GetComponent<KeyboardShooting>();
    ASSERT_NE(shooting, nullptr);
    EXPECT_TRUE(shooting->Aiming());
    EXPECT_EQ(focus.Focused(), nullptr);
    const auto aim = [&] { return std::pair(shooting->AimX(), shooting->AimY()); };
    EXPECT_EQ(aim(), std::pair(4, 4));
    Press(SDLK_RIGHT);
    Press(SDLK_DOWN);
    const auto target = aim();
    EXPECT_EQ(target, std::pair(5, 5));
    EXPECT_TRUE(RingDrawnAbove(*match.board.cellButtons[5 + 10 * 5]->GetComponent<GenericButton>()));
    Press(SDLK_RETURN);
    EXPECT_EQ(NextLine(*peer), "SHOOT 5 5");

    // The next turn starts at the cell shot last; the arrows cross it and every other shot cell.
    peer->SendLine("MY_SHOT_RESULT False 5 5 False 0 0 0 False");
    peer->SendLine("OPPONENT_SHOT_RESULT False 0 0 False 0 0 0 False");
    ASSERT_TRUE(driver.StepUntil([&] { return shooting->AimIsShot() && !match.gridBlocker.ActiveSelf(); }));
    driver.Step();
    EXPECT_TRUE(shooting->Aiming());
    EXPECT_EQ(aim(), std::pair(5, 5));
    EXPECT_TRUE(shooting->AimIsShot());
    Press(SDLK_RETURN); // the shot cell: nothing goes out
    Press(SDLK_LEFT);
    Press(SDLK_LEFT);
    EXPECT_EQ(aim(), std::pair(3, 5));
    Press(SDLK_RETURN);
    EXPECT_EQ(NextLine(*peer), "SHOOT 3 5") << "Enter on the shot cell sent nothing";
}

TEST_F(WholeClientOnSdl, TheLobbysScreensOpenWithClicksAndEscapeGoesBack) {
    SignIn();
    auto& lobby = client->Lobby->lobbySection;
    // Named fields rather than a structured binding: the lambdas below use the section, and clang 14
    // cannot capture a structured binding.
    struct LobbyScreen {
        GenericButton* button;
        GameObject* section;
        const char* name;
    };
    const LobbyScreen screens[] = {
        {&client->Lobby->leaderboardButton, &client->Leaderboard->Section, "leaderboard"},
        {&client->Lobby->settingsButton, &client->Settings->Settings.Section, "settings"},
        {&client->Lobby->changeProfileButton, &client->AvatarSelection->Section, "avatar-selection"},
    };
    for (const LobbyScreen& screen : screens) {
        GenericButton* const button = screen.button;
        GameObject* const section = screen.section;
        const char* const name = screen.name;
        driver.Click(button->Object());
        ASSERT_TRUE(driver.StepUntil([&] { return section->ActiveInHierarchy(); })) << section->Name();
        driver.StepSeconds(0.5);
        if (section == &client->Leaderboard->Section) {
            CheckLeaderboard();
        }
        if (section == &client->Settings->Settings.Section) {
            // The switches' captions, of different lengths, start at one left edge.
            driver.loop.Redraw();
            test::SurfacePtr shot(platform.sdl->window.ReadPixels());
            const auto firstInk = [&](const char* caption) {
                const auto at = driver.WindowPointOf(*section->Find(caption));
                for (int x = 0; x < at.x; ++x) {
                    for (int dy = -12; dy <= 12; ++dy) {
                        const auto c = test::PixelAt(shot.get(), x, at.y + dy);
                        if (c.r > 190 && c.g > 190 && c.b > 170) {
                            return x;
                        }
                    }
                }
                return -1;
            };
            EXPECT_GT(firstInk("SoundsCheckboxCaption"), 0);
            // A desktop cannot vibrate: the choice is not drawn at all.
            EXPECT_EQ(firstInk("VibrationsCheckboxCaption"), -1);
        }
        // The pointer is moved off the button it clicked, which the new screen may have under it.
        driver.MouseMove({539, 959});
        Snap(name);
        driver.Key(SDLK_ESCAPE);
        ASSERT_TRUE(driver.StepUntil([&] { return lobby.ActiveInHierarchy(); })) << section->Name();
        EXPECT_FALSE(section->ActiveInHierarchy());
    }
}

} // namespace
} // namespace bf

namespace bf {
namespace {

// Escape through SDL's event queue: in a match it asks to give up and never leaves the match by
// itself; after Log out it reaches nothing of the account again.
TEST_F(WholeClientOnSdl, EscapeAsksToGiveUpInAMatchAndCannotUndoALogOut) {
    SignIn();
    auto& lobby = client->Lobby->lobbySection;
    driver.Click(client->Lobby->randomOpponentButton.Object());
    driver.StepSeconds(0.2);
    auto peer = game.NextConnection(5000ms);
    ASSERT_TRUE(peer && peer->WaitForHandshake());
    EXPECT_EQ(NextLine(*peer).find("AUTH ann@example.com"), 3u);
    EXPECT_EQ(NextLine(*peer), "FIND_MATCH");
    peer->SendLine("MATCH_FOUND Bob+Stone 3 1250");
    ASSERT_TRUE(driver.StepUntil([&] { return client->Lobby->startingMatchSection.ActiveInHierarchy(); }));
    driver.StepSeconds(3.1);
    auto& match = *client->Match;
    ASSERT_TRUE(match.section.ActiveInHierarchy());

    Press(SDLK_ESCAPE);
    EXPECT_TRUE(match.giveUpBox.ActiveInHierarchy());
    EXPECT_FALSE(lobby.ActiveInHierarchy());
    Press(SDLK_ESCAPE);
    EXPECT_FALSE(match.giveUpBox.ActiveInHierarchy());
    EXPECT_TRUE(match.section.ActiveInHierarchy());
    Press(SDLK_ESCAPE);
    driver.Click(match.giveUpConfirmButton.Object());
    EXPECT_EQ(NextLine(*peer), "GIVE_UP");
    EXPECT_TRUE(lobby.ActiveInHierarchy());

    auto& login = *client->Login;
    driver.Click(client->Lobby->logoutButton.Object());
    ASSERT_TRUE(login.LoginSection.ActiveInHierarchy());
    for (int press = 0; press < 4; ++press) {
        Press(SDLK_ESCAPE);
    }
    driver.Step(5);
    EXPECT_TRUE(login.LoginSection.ActiveInHierarchy());
    EXPECT_FALSE(lobby.ActiveInHierarchy());
    EXPECT_FALSE(match.section.ActiveInHierarchy());
    EXPECT_EQ(login.Password.input.Title, "");
}

// A game controller's Start through SDL's controller layer and event queue: in the lobby it opens
// the settings and goes back again, in a match it opens and closes the match's menu.
TEST_F(WholeClientOnSdl, AGameControllersStartOpensTheLobbysSettingsAndTheMatchsMenu) {
    SignIn();
    test::VirtualGamepad pad(driver, *platform.sdl);
    pad.PlugIn();
    auto& lobby = client->Lobby->lobbySection;
    auto& settings = client->Settings->Settings.Section;
    pad.Press(SDL_CONTROLLER_BUTTON_START, [&] { return settings.ActiveInHierarchy(); });
    pad.Press(SDL_CONTROLLER_BUTTON_START, [&] { return lobby.ActiveInHierarchy(); });

    driver.Click(client->Lobby->randomOpponentButton.Object());
    driver.StepSeconds(0.2);
    auto peer = game.NextConnection(5000ms);
    ASSERT_TRUE(peer && peer->WaitForHandshake());
    EXPECT_EQ(NextLine(*peer).find("AUTH ann@example.com"), 3u);
    EXPECT_EQ(NextLine(*peer), "FIND_MATCH");
    peer->SendLine("MATCH_FOUND Bob+Stone 3 1250");
    ASSERT_TRUE(driver.StepUntil([&] { return client->Lobby->startingMatchSection.ActiveInHierarchy(); }));
    driver.StepSeconds(3.1);
    auto& match = *client->Match;
    ASSERT_TRUE(match.section.ActiveInHierarchy());
    pad.Press(SDL_CONTROLLER_BUTTON_START, [&] { return match.menuBox.ActiveInHierarchy(); });
    EXPECT_FALSE(match.giveUpBox.ActiveInHierarchy());
    pad.Press(SDL_CONTROLLER_BUTTON_START, [&] { return !match.menuBox.ActiveInHierarchy(); });
    EXPECT_TRUE(match.section.ActiveInHierarchy());
}

// An invite link through SDL's event queue: Ctrl+V pastes it from the desktop's clipboard, and a
// link typed into the window counts at Enter, also after a text field was edited and finished.
TEST_F(WholeClientOnSdl, AnInviteLinkPastedOrTypedOnTheStartScreenAsksBeforeJoining) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("bf-sdl-paste-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    auto& start = *client->Start;
    start.Invite.profilesFolder = folder;
    InviteLink invite;
    invite.name = "Harbour Club";
    invite.host = "192.168.1.20";
    invite.gamePort = 9085;
    invite.accountPort = 9443;
    invite.thumbprint = "38DA0123456789ABCDEF0123456789ABCDEF4567";
    const std::string link = invite.Format();

    ASSERT_EQ(SDL_SetClipboardText(("  " + link + "\n").c_str()), 0) << SDL_GetError();
    Press(SDLK_v, KMOD_CTRL);
    ASSERT_TRUE(driver.StepUntil([&] { return start.InviteBox.ActiveInHierarchy(); }));
    Snap("invite-link");
    // The question, laid out by the real font, stands between the box's title and its buttons.
    const auto* text = start.InviteBox.Find("Text")->GetComponent<TextDisplay>();
    const float textTop = text->Object().LocalPosition().y + text->LaidOutHeight() / 2;
    const float textBottom = text->Object().LocalPosition().y - text->LaidOutHeight() / 2;
    EXPECT_LT(textTop, start.InviteBox.Find("Title")->LocalPosition().y - TypeScale::Large / 2);
    EXPECT_GT(textBottom, start.JoinButton.Object().LocalPosition().y + 0.8f);
    driver.Click(start.JoinCancelButton.Object());
    EXPECT_FALSE(start.InviteBox.ActiveInHierarchy());

    // A field of the login screen is typed into and finished; back on the start screen typed text
    // still arrives.
    auto& login = *client->Login;
    driver.Click(start.MultiPlayerButton.Object());
    ASSERT_TRUE(driver.StepUntil([&] { return login.LoginSection.ActiveInHierarchy(); }));
    driver.Click(login.Username.object);
    driver.Type("ann");
    Press(SDLK_RETURN);
    Press(SDLK_ESCAPE);
    ASSERT_TRUE(driver.StepUntil([&] { return client->StartSection.ActiveInHierarchy(); }));
    // SDL drops the text of a window whose text input was stopped (pushed events aside).
    EXPECT_TRUE(SDL_IsTextInputActive());
    // An input method's text event holds at most 31 bytes.
    for (std::size_t i = 0; i < link.size(); i += 31) {
        driver.Type(link.substr(i, 31));
        driver.Step();
    }
    Press(SDLK_RETURN);
    ASSERT_TRUE(driver.StepUntil([&] { return start.InviteBox.ActiveInHierarchy(); }));
    driver.Click(start.JoinButton.Object());
    EXPECT_EQ(platform.configuration.GetString(Configuration::ServerHost), "192.168.1.20");
    EXPECT_TRUE(std::filesystem::exists(folder / "servers" / "harbour-club.conf"));
    EXPECT_TRUE(client->StartSection.ActiveInHierarchy());
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace bf
