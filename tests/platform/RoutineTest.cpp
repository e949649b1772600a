/*
 * Coroutine routines run on a component and are resumed by engine steps, with a journal showing
 * when each part ran. Starting a routine runs it at once up to its first wait; later parts run in
 * later frames. Every test begins after one step, so the frame clock stands at 16667 us and adds
 * 16667 with each default frame. The remaining tests cover how routines end: by an error, by
 * hiding their owner or by being stopped.
 */
#include "platform/headless/HeadlessEngine.h"

#include <gtest/gtest.h>

namespace bf {
namespace {

// A component whose routines write what they do into a journal, with the frame time.
class Scripted : public Component {
public:
    std::vector<std::string> journal;

    void Note(const std::string& text) {
        journal.push_back(text + "@" + std::to_string(Clock().NowMicros()));
    }

    Routine<> WaitAndNote(double seconds) {
        Note("start");
        co_await WaitSeconds{seconds};
        Note("woke");
    }

    // Waits upTo - 1 frames before returning, so Count(3) needs two frames and Count(1) none.
    Routine<int> Count(int upTo) {
        for (int i = 1; i < upTo; ++i) {
            co_await NextFrame();
        }
        co_return upTo;
    }

    Routine<> Outer() {
        const int value = co_await Count(3);
        Note("nested returned " + std::to_string(value));
        const int immediate = co_await Count(1);
        Note("immediate " + std::to_string(immediate));
    }

    // Takes a pointer so that the condition reads the test's variable afresh at each check. The
    // variable must outlive the wait.
    Routine<> WaitForFlag(const bool* flag) {
        co_await WaitUntil{[flag] { return *flag; }};
        Note("flag");
    }

    Routine<> Failing() {
        co_await NextFrame();
        throw std::runtime_error("routine failed");
    }

    Routine<> HideSelfThenWait() {
        // Hiding the owner does not cut the routine off here. It runs on to the next co_await, so
        // the following note is written and the last one is not.
        Object().SetActive(false);
        Note("after hide");
        co_await NextFrame();
        Note("never");
    }
};

class Routines : public testing::Test {
protected:
    HeadlessEngine engine;
    // Must stay below the engine: members are initialised in order of declaration, and this one
    // creates its object in the engine's scene.
    Scripted& component = engine.scene.CreateObject("Owner").AddComponent<Scripted>();
    void SetUp() override { engine.Step(); }
};

TEST_F(Routines, AWaitResumesOnTheFirstFrameWhoseClockReachesItsEnd) {
    // Frames of 1/60 s start at 16667 us; a 0.25 s wait started there ends at 266667 us.
    component.StartRoutine(component.WaitAndNote(0.25));
    EXPECT_EQ(component.journal, std::vector<std::string>{"start@16667"});
    engine.StepFrames(14); // up to 250005 us
    EXPECT_EQ(component.journal.size(), 1u);
    engine.Step(); // 266672 us
    EXPECT_EQ(component.journal.back(), "woke@266672");
    EXPECT_EQ(component.RoutineCount(), 0);
}

TEST_F(Routines, AZeroWaitStillWaitsOneFrame) {
    component.StartRoutine(component.WaitAndNote(0));
    // The wait's end is already reached when it begins, yet only the first note is there until
    // another frame has run.
    EXPECT_EQ(component.journal.size(), 1u);
    engine.Step();
    EXPECT_EQ(component.journal.size(), 2u);
}

TEST_F(Routines, ANestedRoutineHandsBackItsLastValue) {
    component.StartRoutine(component.Outer());
    engine.Step();
    EXPECT_TRUE(component.journal.empty());
    // Frames at 33334 and 50001 us serve the two waits of Count(3). Count(1) then returns within
    // the same frame, so both notes carry one time.
    engine.Step();
    // The nested routine needed two frames; the one that never waits returns at once.
    EXPECT_EQ(component.journal, (std::vector<std::string>{"nested returned 3@50001", "immediate 1@50001"}));
}

TEST_F(Routines, WaitUntilResumesInTheFirstLaterFrameWhereItsConditionHolds) {
    // True from the start, to show that the condition is not tested in the frame that starts the
    // routine.
    bool flag = true;
    component.StartRoutine(component.WaitForFlag(&flag));
    EXPECT_TRUE(component.journal.empty()) << "never in the frame that started it";
    flag = false;
    engine.StepFrames(3);
    EXPECT_TRUE(component.journal.empty());
    flag = true;
    engine.Step();
    EXPECT_EQ(component.journal, std::vector<std::string>{"flag@83335"});
}

TEST_F(Routines, AnErrorEndsOnlyThatRoutineAndIsLogged) {
    component.StartRoutine(component.Failing());
    component.StartRoutine(component.WaitAndNote(0.1));
    engine.StepSeconds(0.2);
    EXPECT_TRUE(
        engine.platform.log.Contains("Routine of Scripted on Owner ended by an error: routine failed"));
    // The second routine still wakes after the first has thrown. Only the word is compared, not
    // the time behind it.
    EXPECT_EQ(component.journal.back().substr(0, 4), "woke");
}

TEST_F(Routines, HidingTheOwnerFromInsideARoutineEndsItAtItsNextWait) {
    component.StartRoutine(component.HideSelfThenWait());
    EXPECT_EQ(component.RoutineCount(), 0);
    // Showing the owner again does not bring the ended routine back.
    component.Object().SetActive(true);
    engine.StepFrames(3);
    ASSERT_EQ(component.journal.size(), 1u);
    EXPECT_EQ(component.journal[0].substr(0, 10), "after hide");
}

TEST_F(Routines, AnInactiveComponentRefusesToStartARoutine) {
    component.Object().SetActive(false);
    component.StartRoutine(component.WaitAndNote(1));
    // Calling WaitAndNote only makes the routine. Its body has not begun, so a refused start
    // leaves not even the first note.
    EXPECT_TRUE(component.journal.empty());
    EXPECT_TRUE(engine.platform.log.Contains("Routine not started: Scripted on Owner is inactive"));
}

TEST_F(Routines, StopAllEndsEveryRoutineAndTheComponentCanStartAgain) {
    component.StartRoutine(component.WaitAndNote(0.1));
    component.StartRoutine(component.WaitAndNote(0.1));
    component.StopAllRoutines();
    engine.StepSeconds(0.2);
    EXPECT_EQ(component.journal.size(), 2u) << "both started, neither woke";
    component.StartRoutine(component.WaitAndNote(0.05));
    engine.StepSeconds(0.1);
    EXPECT_EQ(component.journal.back().substr(0, 4), "woke");
}

} // namespace
} // namespace bf
