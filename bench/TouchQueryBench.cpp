// What a touch costs when everything moves: a scene of N objects, each drawn and each taking
// touches, every one of them bobbing a little each frame in its own per-frame step, and 100 of them
// buttons. In the frame a touch begins, every button asks the shape query about that touch; the
// scene's answer is taken once per frame, so that frame should cost about what a frame without a
// touch costs, whatever the number of buttons times shapes. Both frames are measured in one run,
// with a renderer that takes the frame's draw list and draws nothing; only Scene::Step is timed.

#include "SceneBench.h"
#include "platform/Displays.h"
#include "platform/Scene.h"
#include "platform/Shape.h"
#include "platform/headless/HeadlessEngine.h"
#include "ui/GenericButton.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace bf {
namespace {

constexpr double Frame = 1.0 / 60.0;
constexpr int Buttons = 100;

// A target that counts the presses delivered to it.
class Presses : public Component {
public:
    Presses() {
        OnMessage("onPressed", [this] { ++count; });
    }
    int count = 0;
};

struct MovingScene {
    HeadlessEngine engine;
    bench::ListSink sink;
    std::vector<GameObject*> buttons;

    explicit MovingScene(int objects) {
        GenericButton::ResetForTests();
        engine.scene.SetRenderer(&sink);
        engine.scene.GetInput().SetMobile(true);
        auto& target = engine.scene.CreateObject("Target");
        target.AddComponent<Presses>();
        for (int i = 0; i < objects; ++i) {
            auto& object = engine.scene.CreateObject("Object" + std::to_string(i));
            // Buttons in a 10 x 10 grid; the other objects spread over the screen beside it.
            const bool button = i < Buttons;
            const float x =
                button ? -2.25f + 0.5f * static_cast<float>(i % 10) : -4 + 0.001f * static_cast<float>(i);
            const float y = button ? 2.25f - 0.5f * static_cast<float>(i / 10) : -4;
            object.SetLocalPosition({x, y, 0});
            object.AddComponent<ImageDisplay>(Vector2{0.45f, 0.45f}, Colour{});
            object.AddComponent<BoxShape2D>(Vector2{0.45f, 0.45f});
            object.AddComponent<bench::Bobbing>().phase = 0.37f * static_cast<float>(i);
            if (button) {
                auto& pressable = object.AddComponent<GenericButton>();
                pressable.target = &target;
                pressable.broadcastMessage = "onPressed";
                buttons.push_back(&object);
            }
        }
        engine.scene.Step(Frame, {});
    }

    InputFrame TouchOn(const GameObject& button, TouchPhase phase) const {
        return bench::TouchOn(engine, button, phase);
    }
};

double TimedStep(Scene& scene, const InputFrame& frame) {
    return bench::TimedStep(scene, frame, Frame);
}

// The baseline: frames in which everything moves and nobody touches.
void BM_MovingFrame(benchmark::State& state) {
    MovingScene scene(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.SetIterationTime(TimedStep(scene.engine.scene, {}));
    }
}

// Frames in which everything moves and a touch begins on a button.
void BM_MovingFrameWhereATouchBegins(benchmark::State& state) {
    MovingScene scene(static_cast<int>(state.range(0)));
    std::size_t next = 0;
    for (auto _ : state) {
        const GameObject& button = *scene.buttons[next];
        next = (next + 1) % scene.buttons.size();
        state.SetIterationTime(TimedStep(scene.engine.scene, scene.TouchOn(button, TouchPhase::Began)));
        // The finger lifts in an unmeasured frame.
        scene.engine.scene.Step(Frame, scene.TouchOn(button, TouchPhase::Ended));
    }
    const int presses = scene.engine.scene.Find("Target")->GetComponent<Presses>()->count;
    if (presses != static_cast<int>(state.iterations())) {
        state.SkipWithError("a touch did not press exactly one button");
    }
}

BENCHMARK(BM_MovingFrame)
    ->ArgName("objects")
    ->Arg(500)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MovingFrameWhereATouchBegins)
    ->ArgName("objects")
    ->Arg(500)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace bf

BENCHMARK_MAIN();
