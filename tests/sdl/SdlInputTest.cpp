#include "app/SceneKit.h"
#include "platform/Component.h"
#include "platform/Displays.h"
#include "platform/OnScreenKeyboard.h"
#include "platform/Scene.h"
#include "platform/sdl/SdlKeyboard.h"
#include "sdl/SdlDriver.h"
#include "sdl/SdlTestPlatform.h"
#include "ui/GenericButton.h"
#include "ui/TextInputBehaviour.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bf {
namespace {

// Counts the presses a button sends it.
class PressCounter : public Component {
public:
    PressCounter() {
        OnMessage("pressed", [this] { ++presses; });
    }
    int presses = 0;
};

// One button in the middle of an SDL window, and the keys no field took.
class SdlInputTest : public testing::Test {
protected:
    SdlInputTest() {
        GenericButton::ResetForTests();
        auto& target = scene.CreateObject("Target");
        counter = &target.AddComponent<PressCounter>();
        button =
            &SceneKit::Button(scene.Root(), "Button", {0, 0, 0}, {2, 1}, "Press", target, "pressed").Object();
        driver.loop.onKey = [this](const KeyEvent& key) { keys.push_back(key.key); };
        driver.Step();
    }

    test::SdlTestPlatform platform;
    Scene scene{platform.Services()};
    test::SdlDriver driver{*platform.sdl, scene};
    PressCounter* counter = nullptr;
    GameObject* button = nullptr;
    std::vector<Key> keys;
};

TEST_F(SdlInputTest, ARightClickIsASecondaryClickForOneFrameAndPressesNoButton) {
    const SDL_Point centre = driver.WindowPointOf(*button);
    SDL_Event event{};
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.button = SDL_BUTTON_RIGHT;
    event.button.state = SDL_PRESSED;
    event.button.clicks = 1;
    event.button.x = centre.x;
    event.button.y = centre.y;
    SDL_PushEvent(&event);
    event.type = SDL_MOUSEBUTTONUP;
    event.button.state = SDL_RELEASED;
    SDL_PushEvent(&event);
    driver.Step();
    const Input& input = scene.GetInput();
    ASSERT_TRUE(input.SecondaryClicked());
    const Vector3 at = scene.MainCamera().ScreenToWorld(
        {input.SecondaryClickPosition().x, input.SecondaryClickPosition().y, 0});
    EXPECT_NEAR(at.x, button->Position().x, 0.1f);
    EXPECT_NEAR(at.y, button->Position().y, 0.1f);
    EXPECT_FALSE(input.MouseButtonHeld());
    driver.Step();
    EXPECT_FALSE(input.SecondaryClicked()) << "one frame only";
    EXPECT_EQ(counter->presses, 0);
}

TEST_F(SdlInputTest, AClickOrATouchPressesTheButtonUnderItAndNothingElse) {
    const SDL_Point centre = driver.WindowPointOf(*button);
    const SDL_Point beside{centre.x, centre.y + 200};

    driver.Click(beside);
    EXPECT_EQ(counter->presses, 0) << "a click off the button";

    driver.Click(centre);
    EXPECT_EQ(counter->presses, 1) << "a click on it";

    // The button goes down and up before a frame runs: the frame still sees it held.
    driver.MouseButton(centre, true);
    driver.MouseButton(centre, false);
    driver.Step(2);
    EXPECT_EQ(counter->presses, 2) << "a click within one frame";

    // A finger lifted within the frame it touched shows as began, then ended.
    driver.Finger(SDL_FINGERDOWN, centre);
    driver.Finger(SDL_FINGERUP, centre);
    driver.Step();
    ASSERT_EQ(scene.GetInput().TouchCount(), 1);
    EXPECT_EQ(scene.GetInput().Touches()[0].phase, TouchPhase::Began);
    driver.Step();
    ASSERT_EQ(scene.GetInput().TouchCount(), 1);
    EXPECT_EQ(scene.GetInput().Touches()[0].phase, TouchPhase::Ended);
    driver.Step();
    EXPECT_EQ(scene.GetInput().TouchCount(), 0);
    EXPECT_EQ(counter->presses, 3) << "a tap on it";
}

TEST_F(SdlInputTest, TypedTextGoesToTheOpenFieldAndEnterOrEscapeFinishesIt) {
    KeyboardOptions limited;
    limited.characterLimit = 4;
    auto field = platform.sdl->keyboard.Open(limited);
    driver.Type("h\xC3\xA9");   // "hé": two characters, three bytes
    driver.Type("llo");         // only "ll" fits the limit of four
    driver.Key(SDLK_BACKSPACE); // removes one character, not one byte
    driver.Key(SDLK_BACKSPACE);
    driver.Key(SDLK_a); // letters arrive as text; the key itself goes nowhere
    driver.Step();
    EXPECT_EQ(scene.GetInput().TypedText(), "h\xC3\xA9llo") << "the frame carries all that was typed";
    EXPECT_EQ(field->Text(), "h\xC3\xA9");
    EXPECT_FALSE(field->Done());
    EXPECT_TRUE(keys.empty());

    driver.Key(SDLK_RETURN);
    driver.Step();
    EXPECT_TRUE(field->Done());
    EXPECT_TRUE(keys.empty()) << "Enter finished the field and went no further";

    // With no field open, Escape reaches the game (which goes back a screen).
    auto next = platform.sdl->keyboard.Open({});
    driver.Key(SDLK_ESCAPE);
    driver.Step();
    EXPECT_TRUE(next->Done());
    driver.Key(SDLK_ESCAPE);
    driver.Step();
    EXPECT_EQ(keys, std::vector<Key>{Key::Escape});
    EXPECT_TRUE(scene.GetInput().KeyPressed(Key::Escape)) << "the frame's input carries it";

    // A field whose screen went away without finishing holds the keys no longer.
    auto abandoned = platform.sdl->keyboard.Open({});
    abandoned.reset();
    EXPECT_FALSE(platform.sdl->keyboard.Editing());
}

// Keys typed at 10 ms spacing, pushed into SDL's queue by a timer while the program's own frame
// loop runs (waiting for events, pacing its frames): the field must show, in every frame, all that
// its keyboard holds by then, so each key is drawn in the frame after it arrives.
TEST_F(SdlInputTest, EachTypedKeyIsShownInTheFrameAfterItArrives) {
    TextInputBehaviour::ResetForTests();
    auto& field = SceneKit::TextField(scene.Root(), "Field", {0, 2, 0}, {4, 1}, "Name", false, 0, 40);
    // Records, after the field's step, what the field shows beside what its keyboard holds.
    struct Watcher : Component {
        TextInputBehaviour* field = nullptr;
        std::vector<std::pair<std::string, std::string>> frames;
        void Update() override {
            if (TextInputBehaviour::keyboard) {
                std::string shown = field->textMesh->Text();
                if (shown.ends_with("|")) {
                    shown.pop_back();
                }
                frames.emplace_back(TextInputBehaviour::keyboard->Text(), shown);
            }
        }
    };
    auto& watcher = scene.CreateObject("Watcher").AddComponent<Watcher>();
    watcher.field = &field;
    driver.Step();
    field.activate();
    driver.Step();

    struct Typist {
        std::string text = "abcdefghijklmnopqrst";
        std::size_t typed = 0;
    } typist;
    SDL_AddTimer(
        10,
        [](Uint32, void* data) -> Uint32 {
            auto& typist = *static_cast<Typist*>(data);
            SDL_Event event{};
            if (typist.typed == typist.text.size()) {
                event.type = SDL_QUIT;
                SDL_PushEvent(&event);
                return 0;
            }
            const char letter = typist.text[typist.typed++];
            event.type = SDL_KEYDOWN;
            event.key.keysym.sym = letter;
            SDL_PushEvent(&event);
            event = {};
            event.type = SDL_TEXTINPUT;
            event.text.text[0] = letter;
            SDL_PushEvent(&event);
            event = {};
            event.type = SDL_KEYUP;
            event.key.keysym.sym = letter;
            SDL_PushEvent(&event);
            // The window closes a tenth of a second after the last key.
            return typist.typed == typist.text.size() ? 100 : 10;
        },
        &typist);
    driver.loop.Run();

    ASSERT_FALSE(watcher.frames.empty());
    EXPECT_EQ(watcher.frames.back().first, typist.text) << "every key reached the field";
    for (std::size_t i = 0; i < watcher.frames.size(); ++i) {
        EXPECT_EQ(watcher.frames[i].second, watcher.frames[i].first)
            << "frame " << i << " showed less than typed";
    }
    TextInputBehaviour::ResetForTests();
}

TEST_F(SdlInputTest, AButtonIsDrawnLighterUnderTheMouseAndDarkerWhilePressed) {
    const SDL_Point centre = driver.WindowPointOf(*button);
    // Inside the button, left of its caption.
    const SDL_Point sample = driver.WindowPointOf(button->Position() + Vector3{-0.8f, 0, 0});
    const auto brightness = [&] {
        test::SurfacePtr pixels(platform.sdl->window.ReadPixels());
        const float scale = platform.sdl->window.PixelScale();
        const auto pixel = test::PixelAt(pixels.get(), static_cast<int>(static_cast<float>(sample.x) * scale),
                                         static_cast<int>(static_cast<float>(sample.y) * scale));
        return pixel.r + pixel.g + pixel.b;
    };
    const int plain = brightness();
    driver.MouseMove(centre);
    driver.Step();
    const int hovered = brightness();
    driver.MouseButton(centre, true);
    driver.Step();
    const int pressed = brightness();
    EXPECT_EQ(counter->presses, 1) << "the press still fires as it begins";
    driver.MouseButton(centre, false);
    driver.Step(2);
    EXPECT_GT(hovered, plain);
    EXPECT_LT(pressed, plain);
    EXPECT_EQ(brightness(), hovered) << "released with the mouse still over it";

    // The pointer leaves the window from over the button.
    SDL_Event leave{};
    leave.type = SDL_WINDOWEVENT;
    leave.window.event = SDL_WINDOWEVENT_LEAVE;
    leave.window.windowID = SDL_GetWindowID(platform.sdl->window.Handle());
    SDL_PushEvent(&leave);
    driver.Step();
    EXPECT_EQ(brightness(), plain) << "plain once the pointer has left the window";
}

TEST_F(SdlInputTest, ResizingTheWindowResizesTheScreenAndRedraws) {
    const auto drawn = driver.loop.FramesDrawn();
    driver.Step(3);
    EXPECT_EQ(driver.loop.FramesDrawn(), drawn) << "a still picture is not drawn again";

    platform.sdl->window.Resize(600, 800);
    driver.Step();
    EXPECT_EQ(platform.sdl->screen.width, 600);
    EXPECT_EQ(platform.sdl->screen.height, 800);
    EXPECT_EQ(driver.loop.FramesDrawn(), drawn + 1);
    EXPECT_EQ(counter->presses, 0);
    driver.Click(*button);
    EXPECT_EQ(counter->presses, 1) << "clicks land where the button is now drawn";
}

TEST_F(SdlInputTest, TheFrameLoopRunsUntilTheWindowIsClosedAndSleepsWhileNothingMoves) {
    // Closing the window a quarter second in: the still screen is drawn once and then the loop
    // waits in SDL's event wait, at its slow tick, instead of running 60 frames a second.
    SDL_AddTimer(
        250,
        [](Uint32, void*) -> Uint32 {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
            return 0;
        },
        nullptr);
    const auto frames = driver.loop.FramesRun();
    driver.loop.Run();
    EXPECT_TRUE(scene.GetInput().QuitRequested());
    const auto run = driver.loop.FramesRun() - frames;
    EXPECT_GE(run, 2);
    EXPECT_LE(run, 250 / SdlFrameLoop::IdleTickMillis + 3);
}

} // namespace
} // namespace bf
