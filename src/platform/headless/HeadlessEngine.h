#pragma once

#include "platform/Scene.h"
#include "platform/headless/HeadlessPlatform.h"
#include "platform/headless/RecordingRenderer.h"
#include "platform/headless/ScriptedInput.h"

namespace bf {

// A scene on the headless platform, stepped frame by frame by a test with scripted input, drawing
// into a recording renderer.
class HeadlessEngine {
public:
    // Frames last 1/60 s unless a step says otherwise.
    static constexpr double DefaultFrame = 1.0 / 60.0;

    HeadlessEngine();

    HeadlessPlatform platform;
    ScriptedInput input;
    // Keeps what each frame draws; declared before the scene, which draws into it.
    RecordingRenderer renderer;
    Scene scene;

    // Runs one frame.
    void Step(double seconds = DefaultFrame);
    // Runs a number of frames.
    void StepFrames(int frames, double seconds = DefaultFrame);
    // Runs frames until at least the given time has passed.
    void StepSeconds(double seconds, double frame = DefaultFrame);

    // A tap where the object is shown: a new finger touches its centre for one frame and lifts in
    // the next.
    void Tap(const GameObject& object);

    // A key press: the key goes down in one frame and up in the next.
    void PressKey(Key key, Modifiers modifiers = Modifiers::None);

    // The screen pixel where a scene point is seen.
    Vector2 ScreenPointOf(Vector3 world) const;
    // The screen pixel at the centre of an object.
    Vector2 ScreenPointOf(const GameObject& object) const;

private:
    int lastFinger_ = 0;
};

} // namespace bf
