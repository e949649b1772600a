// Per-frame cost of a headless scene shaped like the match screen: a 10 x 10 grid of buttons over
// their cell sprites, each button aimed at a receiver, four ship-like objects that read input, and
// enough other display objects to bring the scene to 500 objects, the 1,450 of the real client's
// scene or 10,000; a renderer takes each frame's draw list. Only Scene::Step is timed. Measured apart:
//  - frames without a touch, nothing moving (the baseline of the others);
//  - frames in which a touch begins on a cell, nothing moving: every button asks the shape query
//    about the same point, so all but the first answer come from its cache;
//  - the same two with the cells' sprites animating: each sprite moves in its own per-frame step,
//    so the scene changes during the frame and the query's cache is dropped as it would be while
//    hit markers and splashes play;
//  - a touch frame with moving sprites after the CPU caches were flushed (64 MiB written between
//    frames), as after the renderer, the audio mixer and the network have run.

#include "SceneBench.h"
#include "platform/Displays.h"
#include "platform/Scene.h"
#include "platform/Shape.h"
#include "platform/headless/HeadlessEngine.h"
#include "ui/GenericButton.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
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

enum class Motion { Still, SpritesAnimating };

struct MatchLikeScene {
    HeadlessEngine engine;
    bench::ListSink sink;
    std::vector<GameObject*> cells;
    int objects = 0;

    MatchLikeScene(int size, Motion motion) {
        GenericButton::ResetForTests();
        engine.scene.SetRenderer(&sink);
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
                auto& sprite = Make(cell, "Sprite");
                sprite.AddComponent<ImageDisplay>(Vector2{0.48f, 0.48f}, Colour{});
                if (motion == Motion::SpritesAnimating) {
                    sprite.AddComponent<bench::Bobbing>().phase = 0.37f * static_cast<float>(x + 10 * y);
                }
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
        while (objects < size) {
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
        return bench::TouchOn(engine, cell, phase);
    }
};

double TimedStep(Scene& scene, const InputFrame& frame) {
    return bench::TimedStep(scene, frame, FrameBudget);
}

// Writes over more memory than the last-level cache holds, so the next frame finds none of the
// scene in any CPU cache.
void FlushCpuCaches() {
    static std::vector<char> sweep(64 << 20);
    static char value = 0;
    ++value;
    for (std::size_t i = 0; i < sweep.size(); i += 64) {
        sweep[i] = value;
    }
    benchmark::ClobberMemory();
}

// Median frame time in microseconds of each kind of frame, by scene size, for the summary.
std::map<std::pair<std::string, int>, double> medians;

double MedianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void Report(benchmark::State& state, const std::string& kind, const std::vector<double>& seconds) {
    double total = 0;
    for (const double value : seconds) {
        total += value;
    }
    state.counters["share_of_16.7ms"] =
        benchmark::Counter(total / FrameBudget / static_cast<double>(state.iterations()));
    medians[{kind, static_cast<int>(state.range(0))}] = MedianOf(seconds) * 1e6;
}

// Prints every kind of frame beside the still frame without a touch of the same size, when the
// program ends.
struct Summary {
    ~Summary() {
        static const char* const kinds[] = {
            "still, no touch (baseline)", "still, a touch begins", "sprites animating, no touch",
            "sprites animating, a touch begins", "sprites animating, a touch begins, cold caches"};
        for (const int size : {500, 1450, 10000}) {
            const auto baseline = medians.find({kinds[0], size});
            if (baseline == medians.end()) {
                continue;
            }
            std::printf("\nMedian Scene::Step at %d objects, beside the still frame without a touch:\n",
                        size);
            for (const char* kind : kinds) {
                if (const auto found = medians.find({kind, size}); found != medians.end()) {
                    std::printf("  %-48s %7.1f us  x%.2f  (%.2f%% of 16.7 ms)\n", kind, found->second,
                                found->second / baseline->second, found->second / (FrameBudget * 1e4));
                }
            }
        }
    }
} summary;

void FramesWithoutTouch(benchmark::State& state, Motion motion) {
    MatchLikeScene match(static_cast<int>(state.range(0)), motion);
    const InputFrame idle;
    std::vector<double> times;
    for (auto _ : state) {
        const double seconds = TimedStep(match.engine.scene, idle);
        state.SetIterationTime(seconds);
        times.push_back(seconds);
    }
    Report(state, motion == Motion::Still ? "still, no touch (baseline)" : "sprites animating, no touch",
           times);
}

void FramesWhereATouchBegins(benchmark::State& state, Motion motion, bool coldCaches) {
    MatchLikeScene match(static_cast<int>(state.range(0)), motion);
    std::size_t next = 0;
    std::vector<double> times;
    for (auto _ : state) {
        const GameObject& cell = *match.cells[next];
        next = (next + 1) % match.cells.size();
        const InputFrame touch = match.TouchOn(cell, TouchPhase::Began);
        if (coldCaches) {
            FlushCpuCaches();
        }
        const double seconds = TimedStep(match.engine.scene, touch);
        state.SetIterationTime(seconds);
        times.push_back(seconds);
        // The finger lifts in an unmeasured frame, releasing the press for the next one.
        match.engine.scene.Step(FrameBudget, match.TouchOn(cell, TouchPhase::Ended));
    }
    if (GenericButton::globaPressLock) {
        state.SkipWithError("the press lock was never released");
    }
    Report(state,
           motion == Motion::Still ? "still, a touch begins"
           : coldCaches            ? "sprites animating, a touch begins, cold caches"
                                   : "sprites animating, a touch begins",
           times);
}

void BM_StillFrameWithoutTouch(benchmark::State& state) {
    FramesWithoutTouch(state, Motion::Still);
}
void BM_StillFrameWhereATouchBegins(benchmark::State& state) {
    FramesWhereATouchBegins(state, Motion::Still, false);
}
void BM_AnimatedFrameWithoutTouch(benchmark::State& state) {
    FramesWithoutTouch(state, Motion::SpritesAnimating);
}
void BM_AnimatedFrameWhereATouchBegins(benchmark::State& state) {
    FramesWhereATouchBegins(state, Motion::SpritesAnimating, false);
}
void BM_AnimatedFrameWhereATouchBeginsColdCaches(benchmark::State& state) {
    FramesWhereATouchBegins(state, Motion::SpritesAnimating, true);
}

// 500 objects, the 1,450 of the real client's scene, and 10,000 (where the cost per shape shows).
void SceneSizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgName("objects")->Arg(500)->Arg(1450)->Arg(10000)->UseManualTime()->Unit(
        benchmark::kMicrosecond);
}

BENCHMARK(BM_StillFrameWithoutTouch)->Apply(SceneSizes);
BENCHMARK(BM_StillFrameWhereATouchBegins)->Apply(SceneSizes);
BENCHMARK(BM_AnimatedFrameWithoutTouch)->Apply(SceneSizes);
BENCHMARK(BM_AnimatedFrameWhereATouchBegins)->Apply(SceneSizes);
BENCHMARK(BM_AnimatedFrameWhereATouchBeginsColdCaches)->Apply(SceneSizes)->Iterations(2000);

} // namespace
} // namespace bf

BENCHMARK_MAIN();
