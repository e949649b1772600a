/*
 * Drives a scene by hand: each Step passes the next frame of scripted input to the scene, and the
 * other helpers are built from such steps.
 */
#include "platform/headless/HeadlessEngine.h"

namespace bf {

HeadlessEngine::HeadlessEngine() : scene(platform.Services()) {
    // Makes recorded audio times follow the scene's clock; without a clock they would all be 0.
    platform.audio.SetClock(scene.Clock());
    scene.SetRenderer(&renderer);
}

void HeadlessEngine::Step(double seconds) {
    scene.Step(seconds, input.NextFrame());
}

void HeadlessEngine::StepFrames(int frames, double seconds) {
    for (int i = 0; i < frames; ++i) {
        Step(seconds);
    }
}

void HeadlessEngine::StepSeconds(double seconds, double frame) {
    // The end is fixed before stepping and only whole frames run, so the last one may pass it.
    const auto until = scene.Clock().NowMicros() + FrameClock::ToMicros(seconds);
    while (scene.Clock().NowMicros() < until) {
        Step(frame);
    }
}

void HeadlessEngine::Tap(const GameObject& object) {
    // Each tap gets a new finger number, starting at 1.
    const int finger = ++lastFinger_;
    input.BeginTouch(finger, ScreenPointOf(object));
    Step();
    input.EndTouch(finger);
    Step();
}

void HeadlessEngine::PressKey(Key key, Modifiers modifiers) {
    input.KeyDown(key, modifiers);
    Step();
    input.KeyUp(key, modifiers);
    Step();
}

Vector2 HeadlessEngine::ScreenPointOf(Vector3 world) const {
    return scene.MainCamera().WorldToScreen(world).XY();
}

Vector2 HeadlessEngine::ScreenPointOf(const GameObject& object) const {
    return ScreenPointOf(object.Position());
}

} // namespace bf
