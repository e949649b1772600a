/*
 * Checks two startup components on a headless engine, with the engine's recorded platform state as
 * evidence. One test counts ads initialisations across frames and reactivation; the other asks the
 * tracking component for permission and an identifier under both platform settings, expecting
 * silence.
 */
#include "platform/headless/HeadlessEngine.h"
#include "startup/AdsInitializer.h"
#include "startup/AppTrackingTransparency.h"

#include <gtest/gtest.h>

namespace bf {
namespace {

TEST(AdsStart, InitialisesTheSdkOnceBeforeTheFirstFrameWhateverItReports) {
    HeadlessEngine engine;
    auto& start = engine.scene.CreateObject("Start");
    auto& consent = start.AddComponent<AppTrackingTransparency>();
    start.AddComponent<AdsInitializer>().appTrackingTransparency = &consent;
    EXPECT_EQ(engine.platform.ads.initializeCount, 0);

    engine.Step();
    EXPECT_EQ(engine.platform.ads.initializeCount, 1);
    // Hiding and showing the object again must not count as a second start, so the count stays at
    // one through the five later frames.
    start.SetActive(false);
    start.SetActive(true);
    engine.StepFrames(5);
    EXPECT_EQ(engine.platform.ads.initializeCount, 1);
    EXPECT_TRUE(engine.platform.log.Lines().empty());
}

TEST(TrackingConsent, DoesNothingAndHasNoIdentifierOnAndroidOrTheDesktop) {
    for (const bool android : {true, false}) {
        SCOPED_TRACE(android ? "Android" : "desktop");
        HeadlessEngine engine;
        engine.platform.device.isAndroid = android;
        auto& consent = engine.scene.CreateObject("Start").AddComponent<AppTrackingTransparency>();
        engine.Step();
        consent.RequestPermission();
        EXPECT_EQ(consent.GetIDFA(), "");
        EXPECT_TRUE(engine.platform.log.Lines().empty());
    }
}

} // namespace
} // namespace bf
