/*
 * Object lifetime, activity, placement and messages are tested on a headless scene. Probe
 * components share one journal, so the expected lists fix the order between objects as well as the
 * calls each one gets. Some changes take effect inside the call that makes them, such as showing,
 * hiding and instantiating, while first activation of ordinary objects and removal wait for a
 * step. The tests therefore compare the journal both before and after stepping the engine.
 */
#include "platform/headless/HeadlessEngine.h"
#include "support/LifecycleProbe.h"

#include <gtest/gtest.h>

namespace bf {
namespace {

using Journal = std::vector<std::string>;

class SceneLifecycle : public testing::Test {
protected:
    Journal journal; // outlives the engine: components write to it when the scene goes
    HeadlessEngine engine;

    // Adds a child that reports its lifecycle to the shared journal under its own name.
    GameObject& Probe(GameObject& parent, const std::string& name) {
        auto& object = parent.CreateChild(name);
        object.AddComponent<test::LifecycleProbe>(journal);
        return object;
    }
};

TEST_F(SceneLifecycle, FirstFrameCreatesShowsAndStartsParentsBeforeChildren) {
    auto& section = engine.scene.CreateObject("Section");
    section.AddComponent<test::LifecycleProbe>(journal);
    Probe(section, "Child");
    auto& hidden = Probe(engine.scene.Root(), "Hidden");
    hidden.SetActive(false);

    engine.Step();
    // Creating and showing go down the tree object by object. First activation is a second pass,
    // so by then every active object has been created. Hidden was switched off before the step and
    // leaves no entry.
    EXPECT_EQ(journal, (Journal{"Section:Created", "Section:Shown", "Child:Created", "Child:Shown",
                                "Section:FirstActivation", "Child:FirstActivation"}));

    // An object inactive from the start is created only when first shown.
    journal.clear();
    hidden.SetActive(true);
    // SetActive creates and shows the object at once, but its first activation waits for the next
    // frame.
    EXPECT_EQ(journal, (Journal{"Hidden:Created", "Hidden:Shown"}));
    engine.Step();
    EXPECT_EQ(journal.back(), "Hidden:FirstActivation");
}

TEST_F(SceneLifecycle, HidingASectionReachesEveryComponentBelowItAndEndsTheirRoutines) {
    auto& section = Probe(engine.scene.Root(), "Section");
    auto& child = Probe(section, "Child");
    engine.Step();
    auto* probe = child.GetComponent<test::LifecycleProbe>();
    // The lambda captures nothing on purpose. The closure is gone after this statement while the
    // coroutine lives on, so captured values would dangle.
    probe->StartRoutine([]() -> Routine<> {
        while (true) {
            co_await NextFrame();
        }
    }());
    ASSERT_EQ(probe->RoutineCount(), 1);

    journal.clear();
    section.SetActive(false);
    EXPECT_EQ(journal, (Journal{"Section:Hidden", "Child:Hidden"}));
    EXPECT_EQ(probe->RoutineCount(), 0);
    EXPECT_FALSE(child.ActiveInHierarchy());
    // Hiding a parent leaves the child's own flag alone, which is how the child comes back when
    // the section is shown again.
    EXPECT_TRUE(child.ActiveSelf());

    const int updates = probe->updates;
    engine.StepFrames(3);
    EXPECT_EQ(probe->updates, updates);

    journal.clear();
    section.SetActive(true);
    // Creation and first activation happen once. Showing again only brings Shown.
    EXPECT_EQ(journal, (Journal{"Section:Shown", "Child:Shown"}));
}

TEST_F(SceneLifecycle, MovingAnObjectUnderAnotherParentTakesOnThatParentsActivity) {
    auto& shownParent = Probe(engine.scene.Root(), "Shown");
    auto& hiddenParent = Probe(engine.scene.Root(), "HiddenParent");
    hiddenParent.SetActive(false);
    auto& mover = Probe(shownParent, "Mover");
    Probe(mover, "Below");
    engine.Step();
    journal.clear();

    // Only the activity inherited from the parent changes here, and it reaches the whole branch,
    // parents first.
    mover.SetParent(hiddenParent);
    EXPECT_EQ(journal, (Journal{"Mover:Hidden", "Below:Hidden"}));
    EXPECT_EQ(mover.Parent(), &hiddenParent);
    EXPECT_FALSE(mover.ActiveInHierarchy());

    journal.clear();
    mover.SetParent(shownParent);
    EXPECT_EQ(journal, (Journal{"Mover:Shown", "Below:Shown"}));
    EXPECT_EQ(shownParent.Children(), std::vector<GameObject*>{&mover});
    EXPECT_TRUE(hiddenParent.Children().empty());

    // Below is a descendant of shownParent, so this move would close the tree into a loop and is
    // refused.
    EXPECT_THROW(shownParent.SetParent(*mover.Find("Below")), std::logic_error);
}

TEST_F(SceneLifecycle, DestroyHidesAndRemovesAtTheEndOfTheFrame) {
    auto& section = Probe(engine.scene.Root(), "Section");
    Probe(section, "Child");
    engine.Step();
    journal.clear();

    engine.scene.Destroy(section);
    EXPECT_EQ(journal, (Journal{"Section:Hidden", "Child:Hidden"}));
    // A destroyed object is hidden at once but can still be found until the end of the frame.
    EXPECT_NE(engine.scene.Find("Child"), nullptr);
    engine.Step();
    EXPECT_EQ(journal, (Journal{"Section:Hidden", "Child:Hidden", "Section:Destroyed", "Child:Destroyed"}));
    EXPECT_EQ(engine.scene.Find("Child"), nullptr);
}

class Thrower : public Component {
public:
    int updates = 0;

protected:
    void Update() override {
        // Counts before throwing, so the failing call is included and the second update succeeds.
        if (++updates == 1) {
            throw std::runtime_error("boom");
        }
    }
};

TEST_F(SceneLifecycle, AnErrorInAStepIsLoggedAndTheNextFrameRuns) {
    auto& object = engine.scene.CreateObject("Faulty");
    auto& thrower = object.AddComponent<Thrower>();
    // Added after the thrower on the same object, so its update shows whether the error stopped
    // the rest of the frame.
    auto& after = object.AddComponent<test::LifecycleProbe>(journal);
    engine.Step();
    EXPECT_TRUE(engine.platform.log.Contains("Error in Thrower.Update on Faulty: boom"));
    EXPECT_EQ(after.updates, 1) << "the rest of the frame still runs";
    engine.Step();
    // A component that threw is not switched off; it is updated again in the next frame.
    EXPECT_EQ(thrower.updates, 2);
}

TEST_F(SceneLifecycle, FixedStepsRunAtFiftyPerSecondWhateverTheFrameRate) {
    auto& probe = engine.scene.CreateObject("P").AddComponent<test::LifecycleProbe>(journal);
    // A fixed step is 0.02 s. Frames of 0.04 s need two each, giving 50.
    engine.StepFrames(25, 1.0 / 25); // one second
    EXPECT_EQ(probe.fixedUpdates, 50);
    // Frames of 0.004 s are shorter than a step, so time has to be carried over: one step for
    // every five frames, 50 more in all.
    engine.StepFrames(250, 1.0 / 250); // another second
    EXPECT_EQ(probe.fixedUpdates, 100);
}

TEST_F(SceneLifecycle, TemplatesAreCopiedUnderAParentAndStartedAtOnce) {
    auto& list = engine.scene.CreateObject("List");
    engine.Step();
    // A prefab is a function that builds its object under the given parent and returns it. Each
    // Instantiate runs it afresh.
    const Prefab row = [&](GameObject& parent) -> GameObject& {
        auto& made = parent.CreateChild("Row");
        made.CreateChild("Title");
        made.AddComponent<test::LifecycleProbe>(journal);
        return made;
    };
    auto& first = engine.scene.Instantiate(row, list);
    engine.scene.Instantiate(row, list);
    EXPECT_EQ(list.Children().size(), 2u);
    EXPECT_EQ(&first, list.Children().front());
    EXPECT_NE(first.Find("Title"), nullptr);
    // No step follows the copies, yet both have had their first activation, and the first copy is
    // finished before the second begins.
    EXPECT_EQ(journal, (Journal{"Row:Created", "Row:Shown", "Row:FirstActivation", "Row:Created", "Row:Shown",
                                "Row:FirstActivation"}));
}

TEST(SceneGraph, ScenePlacementFollowsTheParents) {
    HeadlessEngine engine;
    auto& parent = engine.scene.CreateObject("Parent");
    parent.SetLocalPosition({10, 0, 0});
    parent.SetLocalRotation({0, 0, 90});
    parent.SetLocalScale({2, 2, 1});
    auto& child = parent.CreateChild("Child");
    child.SetLocalPosition({1, 0, 0});

    const auto position = child.Position();
    // Scale, then turn, then move: (1, 0) becomes (2, 0), then (0, 2), then (10, 2).
    EXPECT_NEAR(position.x, 10, 1e-5);
    EXPECT_NEAR(position.y, 2, 1e-5);
    EXPECT_EQ(child.LossyScale(), (Vector3{2, 2, 1}));
    EXPECT_EQ(child.Rotation(), (Vector3{0, 0, 90}));

    // The reverse path: (10, 4) less the parent's position is (0, 4), turned back (4, 0), and
    // halved (2, 0).
    child.SetPosition({10, 4, 0});
    EXPECT_NEAR(child.LocalPosition().x, 2, 1e-5);
    EXPECT_NEAR(child.LocalPosition().y, 0, 1e-5);

    EXPECT_EQ(engine.scene.Find("Child"), &child);
    EXPECT_EQ(parent.Find("Child"), &child);
    EXPECT_EQ(engine.scene.Root().Find("Parent/Child"), &child);
    parent.SetActive(false);
    // The child's own flag is still set, but FindActive goes by the whole chain of parents.
    EXPECT_EQ(engine.scene.FindActive("Child"), nullptr);
}

class Receiver : public Component {
public:
    std::vector<std::string> got;
    Receiver() {
        OnMessage("Ping", [this] { got.push_back("ping"); });
        OnMessage<std::string>("Say", [this](const std::string& text) { got.push_back(text); });
    }
};

TEST(SceneMessages, AMessageReachesTheObjectAndTheActiveObjectsBelowIt) {
    HeadlessEngine engine;
    auto& top = engine.scene.CreateObject("Top");
    auto& a = top.AddComponent<Receiver>();
    auto& b = top.CreateChild("B").AddComponent<Receiver>();
    auto& hiddenObject = top.CreateChild("Hidden");
    auto& c = hiddenObject.AddComponent<Receiver>();
    hiddenObject.SetActive(false);
    engine.Step();

    // The result counts Top and B. The hidden object is passed over.
    EXPECT_EQ(top.SendMessageDown("Say", std::string("hi")), 2);
    // A handler registered without a parameter still runs when an argument is sent, and the
    // argument is dropped.
    EXPECT_EQ(top.SendMessageDown("Ping", std::string("ignored")), 2);
    EXPECT_EQ(a.got, (std::vector<std::string>{"hi", "ping"}));
    EXPECT_EQ(b.got, a.got);
    EXPECT_TRUE(c.got.empty());

    EXPECT_EQ(top.SendMessageDown("Nobody"), 0);
    EXPECT_TRUE(engine.platform.log.Contains("SendMessage Nobody to Top has no receiver"));
    // The handler was registered for a string, so an int does not reach it. The mismatch is
    // logged, not thrown.
    top.SendMessageDown("Say", 42);
    EXPECT_TRUE(engine.platform.log.Contains("Message Say to Receiver on Top: argument of the wrong type"));
}

// A handler that registers more handlers moves the component's list while it runs; a failure it
// then throws is still logged under its message's name.
class GrowingReceiver : public Component {
public:
    int grown = 0;
    GrowingReceiver() {
        OnMessage("Grow", [this] {
            // All 64 go under one name, and registering adds handlers rather than replacing the
            // earlier ones.
            for (int i = 0; i < 64; ++i) {
                OnMessage("Grown", [this] { ++grown; });
            }
            throw std::runtime_error("grew");
        });
    }
};

TEST(SceneMessages, AHandlerThatRegistersHandlersAndThrowsIsLoggedUnderItsMessage) {
    HeadlessEngine engine;
    auto& top = engine.scene.CreateObject("Top");
    auto& receiver = top.AddComponent<GrowingReceiver>();
    engine.Step();

    // The handler counts as a receiver although it throws, and the error does not reach the
    // sender.
    EXPECT_EQ(top.SendMessageDown("Grow"), 1);
    EXPECT_TRUE(engine.platform.log.Contains("Error in GrowingReceiver.Grow on Top: grew"));
    EXPECT_EQ(receiver.grown, 0) << "handlers added during a delivery wait for the next one";
    // The result counts handlers, not components: one component answers 64 times.
    EXPECT_EQ(top.SendMessageDown("Grown"), 64);
    EXPECT_EQ(receiver.grown, 64);
}

} // namespace
} // namespace bf
