// Per-frame cost of a headless scene shaped like the match screen: a 10 x 10 grid of buttons over
// their cell sprites, each button aimed at a receiver, four ship-like objects that read input, and
// enough other display objects to bring the scene to about 500 objects. Frames without a touch
// and frames in which a touch begins on a cell are measured apart; only Scene::Step is timed.

#include "platform/Displays.h"
#include "platform/Scene.h"
#include "platform/Shape.h"
#include "platform/headless/HeadlessEngine.h"
#include "ui/GenericButton.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace bf {
namespace {

constexpr double FrameBudget = 1.0 / 60.0;

// Counts the shots a cell button delivers.
class CellReceiver : public Component {
public:
    CellReceiver() {
        OnMessage<std::string>("onCellClicked", [this](const std::string&) { ++shots; });
    }
    int shots = 0;
};

// Stands in for a draggable ship: each frame it reads the touches and the mouse and tests its shape.
class ShipLike : public Component {
public:
    bool dragging = false;

protected:
    void Update() override {
        const Input& input = GetScene().GetInput();
        auto* shape = Object().GetComponent<Shape2D>();
        for (const Touch& touch : input.Touches()) {
            const Vector3 point = GetScene().MainCamera().ScreenToWorld(touch.position);
            if (touch.phase == TouchPhase::Began && shape->OverlapsPoint(point.XY())) {
                dragging = true;
            } else if (touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Canceled) {
                dragging = false;
            }
        }
        if (input.TouchCount() == 0 && !input.MouseButtonHeld()) {
            dragging = false;
        }
    }
};

struct MatchLikeScene {
    HeadlessEngine engine;
    std::vector<GameObject*> cells;
    int objects = 0;

    MatchLikeScene() {
        GenericButton::ResetForTests();
        engine.scene.GetInput().SetMobile(true);
        auto& grid = Make(engine.scene.Root(), "Grid");
        auto& receivers = Make(engine.scene.Root(), "Receivers");
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 10; ++x) {
                const std::string name = std::to_string(x + 10 * y);
                auto& target = Make(receivers, "Receiver" + name);
                target.AddComponent<CellReceiver>();
                auto& cell = Make(grid, "Cell" + name);
                cell.SetLocalPosition({-2.25f + 0.5f * x, 2.25f - 0.5f * y});
                cell.AddComponent<BoxShape2D>(Vector2{0.5f, 0.5f});
                auto& button = cell.AddComponent<GenericButton>();
                button.target = &target;
                button.broadcastMessage = "onCellClicked";
                button.broadcastParams = name;
                Make(cell, "Sprite").AddComponent<ImageDisplay>(Vector2{0.48f, 0.48f}, Colour{});
                cells.push_back(&cell);
            }
        }
        for (int i = 0; i < 4; ++i) {
            auto& ship = Make(engine.scene.Root(), "Ship" + std::to_string(i + 2));
            ship.SetLayer("Character");
            ship.SetLocalPosition({-2.0f + 1.2f * i, -3.5f});
            ship.AddComponent<BoxShape2D>(Vector2{0.5f, 0.5f * (i + 2)});
            ship.AddComponent<ImageDisplay>(Vector2{0.5f, 0.5f * (i + 2)}, Colour{});
            ship.AddComponent<ShipLike>();
        }
        auto& decor = Make(engine.scene.Root(), "Decor");
        while (objects < 500) {
            auto& item = Make(decor, "Item" + std::to_string(objects));
            if (objects % 2 == 0) {
                item.AddComponent<TextDisplay>("label");
            } else {
                item.AddComponent<ImageDisplay>(Vector2{1, 1}, Colour{});
            }
        }
        engine.scene.Step(FrameBudget, {});
    }

    GameObject& Make(GameObject& parent, std::string name) {
        ++objects;
        return parent.CreateChild(std::move(name));
    }

    InputFrame TouchOn(const GameObject& cell, TouchPhase phase) const {
        InputFrame frame;
        frame.touches.push_back({1, engine.ScreenPointOf(cell), phase});
        return frame;
    }
};

double TimedStep(Scene& scene, const InputFrame& frame) {
    const auto start = std::chrono::steady_clock::now();
    scene.Step(FrameBudget, frame);
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(end - start).count();
}

void Report(benchmark::State& state, double seconds) {
    state.counters["share_of_16.7ms"] =
        benchmark::Counter(seconds / FrameBudget / static_cast<double>(state.iterations()));
}

void BM_FrameWithoutTouch(benchmark::State& state) {
    MatchLikeScene match;
    const InputFrame idle;
    double total = 0;
    for (auto _ : state) {
        const double seconds = TimedStep(match.engine.scene, idle);
        state.SetIterationTime(seconds);
        total += seconds;
    }
    Report(state, total);
}

void BM_FrameWhereATouchBegins(benchmark::State& state) {
    MatchLikeScene match;
    std::size_t next = 0;
    double total = 0;
    for (auto _ : state) {
        const GameObject& cell = *match.cells[next];
        next = (next + 1) % match.cells.size();
        const double seconds = TimedStep(match.engine.scene, match.TouchOn(cell, TouchPhase::Began));
        state.SetIterationTime(seconds);
        total += seconds;
        // The finger lifts in an unmeasured frame, releasing the press for the next one.
        match.engine.scene.Step(FrameBudget, match.TouchOn(cell, TouchPhase::Ended));
    }
    if (GenericButton::globaPressLock) {
        state.SkipWithError("the press lock was never released");
    }
    Report(state, total);
}

BENCHMARK(BM_FrameWithoutTouch)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameWhereATouchBegins)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace bf

BENCHMARK_MAIN();
