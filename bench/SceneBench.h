#pragma once

// Helpers of the benchmarks that step a headless scene.

#include "platform/Component.h"
#include "platform/DrawList.h"
#include "platform/GameObject.h"
#include "platform/Renderer.h"
#include "platform/Scene.h"
#include "platform/headless/HeadlessEngine.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

namespace bf::bench {

// Takes each frame's draw list and draws nothing: the scene's own part of a drawn frame, without the
// copy the tests' recording renderer keeps.
class ListSink : public Renderer {
public:
    void Draw(const DrawList& list, const Camera&) override {
        benchmark::DoNotOptimize(list.Displays().data());
    }
};

// Moves its object a little every frame about where it stood at first, and swells and shrinks it a
// little, as a sprite's animation does.
class Bobbing : public Component {
public:
    float phase = 0;

protected:
    void OnFirstActivation() override { baseY_ = Object().LocalPosition().y; }
    void Update() override {
        phase += 0.1f;
        const Vector3 at = Object().LocalPosition();
        Object().SetLocalPosition({at.x, baseY_ + 0.01f * std::sin(phase), at.z});
        Object().SetLocalScale({1.0f + 0.05f * std::sin(phase), 1.0f + 0.05f * std::cos(phase), 1.0f});
    }

private:
    float baseY_ = 0;
};

// The input of a frame in which one finger, at the object's centre on the screen, is in a phase.
inline InputFrame TouchOn(const HeadlessEngine& engine, const GameObject& object, TouchPhase phase) {
    InputFrame frame;
    frame.touches.push_back({1, engine.ScreenPointOf(object), phase});
    return frame;
}

// Runs one frame of the given length and returns how long Scene::Step took, in seconds.
inline double TimedStep(Scene& scene, const InputFrame& frame, double seconds) {
    const auto start = std::chrono::steady_clock::now();
    scene.Step(seconds, frame);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace bf::bench
