#pragma once

#include "platform/headless/HeadlessEngine.h"

#include <gtest/gtest.h>

namespace bf::test {

// A headless scene whose screen shape the test chooses; the camera starts at its defaults.
class LayoutTest : public testing::Test {
protected:
    HeadlessEngine engine;

    Camera& MainCamera() { return engine.scene.MainCamera(); }

    // A screen of this size whose safe area is the whole screen.
    void SetScreen(int width, int height) {
        engine.platform.screen.width = width;
        engine.platform.screen.height = height;
        engine.platform.screen.safeArea = {0, 0, static_cast<float>(width), static_cast<float>(height)};
    }

    // An object at a scene position carrying one component of type T, which the lambda sets up.
    template <typename T, typename Setup> GameObject& Place(Vector3 position, Setup setup) {
        auto& object = engine.scene.CreateObject("Adapted");
        object.SetPosition(position);
        setup(object.AddComponent<T>());
        return object;
    }
};

inline void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

} // namespace bf::test
