/*
 * Places the fleet with keys alone: digits and Space select a ship, arrows move it, R turns it and
 * Enter acts as Ready. Key presses go through the engine to a KeyboardPlacement on the ships'
 * holder, which shares the keyboard with a KeyboardFocus that Tab moves between buttons. The tests
 * check the fleet's records, the ring around the selected ship and which of the two gets Enter.
 * Once Ready has been pressed and its button hidden, the keys must leave the fleet alone.
 */
#include "board/KeyboardPlacement.h"
#include "BoardFixture.h"
#include "common/GameValidator.h"
#include "platform/Displays.h"
#include "ui/GenericButton.h"
#include "ui/KeyboardFocus.h"

#include <functional>
#include <tuple>

namespace bf::test {
namespace {

// Four horizontal ships in rows 0, 2, 4 and 6, starting at column 0.
const std::array<Boat, 4> LeftRows = {Boat{0, 0, 2, true}, Boat{0, 2, 3, true}, Boat{0, 4, 4, true},
                                      Boat{0, 6, 5, true}};

// Hides the Ready button when pressed, as the match does, and counts the presses.
class ReadyHandler : public Component {
public:
    // The message name must match the button's broadcastMessage, and ready must be set before the
    // first press arrives.
    ReadyHandler() {
        OnMessage("onReadyClicked", [this] {
            ++presses;
            SetShown(ready, false);
        });
    }
    GameObject* ready = nullptr;
    int presses = 0;
};

class KeyboardPlacing : public BoardFixture {
protected:
    void SetUp() override {
        // Comes before the first button is made, so the reset cannot touch the buttons of this
        // test.
        GenericButton::ResetForTests();
        auto& keyboard = engine.scene.CreateObject("Keyboard");
        focus = &keyboard.AddComponent<KeyboardFocus>();
        ready = &engine.scene.CreateObject("ReadyButton");
        ready->SetLocalPosition({8, 8, 0});
        ready->AddComponent<BoxShape2D>(Vector2{2, 1});
        auto& handlerObject = engine.scene.CreateObject("Controller");
        handler = &handlerObject.AddComponent<ReadyHandler>();
        handler->ready = ready;
        auto& button = ready->AddComponent<GenericButton>();
        button.target = &handlerObject;
        button.broadcastMessage = "onReadyClicked";
        BoardFixture::SetUp();
        // Has to wait for the base SetUp, which creates the holder. The step that follows gives
        // the new component a frame before the tests press keys, and the fixed fleet is laid last
        // so that nothing replaces it.
        placement = &board.ShipsHolder->AddComponent<KeyboardPlacement>();
        placement->gameBoard = &board;
        placement->ReadyButton = ready;
        placement->focus = focus;
        engine.Step();
        Lay(LeftRows);
    }

    // Leaves out the size, which is already the key of the lookup.
    std::tuple<int, int, bool> Where(int size) {
        const Boat& boat = Record(size);
        return {boat.X, boat.Y, boat.IsHorizontal};
    }

    KeyboardFocus* focus = nullptr;
    GameObject* ready = nullptr;
    ReadyHandler* handler = nullptr;
    KeyboardPlacement* placement = nullptr;
};

TEST_F(KeyboardPlacing, ArrowsMoveAndRTurnsTheSelectedShipWithinTheRules) {
    struct Case {
        const char* what;
        char ship;
        std::vector<Key> keys;
        std::tuple<int, int, bool> expected;
    };
    const Key R = CharacterKey('r');
    // A move skips places that are taken: two steps down from row 0 go to row 1, then over the
    // size-3 ship in row 2 to row 3. Size 5 stops at column 5, so the sixth step right does
    // nothing. Turned at row 6 it would reach row 10 and is pulled up to row 5. Size 4 turned at
    // row 4 would cover rows 4 to 7 and cross the ship in row 6, so it stays flat.
    const Case cases[] = {
        {"a step right", '2', {Key::Right}, {1, 0, true}},
        {"a step down into a free row", '2', {Key::Down}, {0, 1, true}},
        {"past the ship in the way", '2', {Key::Down, Key::Down}, {0, 3, true}},
        {"never off the board", '2', {Key::Left, Key::Up}, {0, 0, true}},
        {"to the right edge and no further", '5', std::vector<Key>(6, Key::Right), {5, 6, true}},
        {"turned where it lies", '2', {R}, {0, 0, false}},
        {"turned and pulled back onto the board", '5', {R}, {0, 5, false}},
        {"a turn onto another ship is not made", '4', {R}, {0, 4, true}},
    };
    for (const auto& c : cases) {
        // Each case starts from the same fleet, since the keys of the case before have changed it.
        Lay(LeftRows);
        engine.PressKey(CharacterKey(c.ship));
        for (const Key key : c.keys) {
            engine.PressKey(key);
        }
        const int size = c.ship - '0';
        EXPECT_EQ(Where(size), c.expected) << c.what;
        EXPECT_TRUE(GameValidator::ValidateBoatPlacement(board.GetBoats())) << c.what;
        EXPECT_FLOAT_EQ(Ship(size).LocalPosition().x,
                        static_cast<float>(LargeBoardMapping.XOf(Record(size).X)))
            << c.what << ": the ship is shown where its record lies";
    }
}

TEST_F(KeyboardPlacing, SpaceSelectsTheNextShipAndTheRingMarksIt) {
    EXPECT_EQ(placement->SelectedSize(), 2);
    engine.PressKey(Key::Space);
    engine.PressKey(Key::Space);
    EXPECT_EQ(placement->SelectedSize(), 4);
    engine.PressKey(Key::Right);
    EXPECT_EQ(Where(4), std::make_tuple(1, 4, true));
    EXPECT_EQ(Where(2), std::make_tuple(0, 0, true));
    const Vector3 anchor = Ship(4).Position();
    // The anchor is the middle of the ship's first cell. Half a pitch, 0.66, leads to the cell's
    // upper edge; adding the gap and half the ring's width gives a point in the middle of the
    // ring's upper side.
    const auto* above = engine.renderer.TopDisplayAt(
        {anchor.x, anchor.y + 0.5f * 1.32f + FocusRing::Gap + FocusRing::Width / 2});
    ASSERT_NE(above, nullptr);
    EXPECT_EQ(above->Object().Parent()->Name(), "SelectedShipRing");
    EXPECT_FALSE(focus->arrowsMoveFocus) << "the placement has the arrows";
}

TEST_F(KeyboardPlacing, EnterIsReadyUnlessTheFocusHasAButtonAndThenTheFleetStaysPut) {
    auto& other = engine.scene.CreateObject("Other");
    other.SetLocalPosition({8, 5, 0});
    other.AddComponent<BoxShape2D>(Vector2{1, 1});
    auto& otherButton = other.AddComponent<GenericButton>();
    otherButton.target = &other;
    otherButton.broadcastMessage = "onOther";
    engine.Step();

    // Tabs until the wanted button has the focus, so the test does not depend on the order of the
    // buttons. The limit of four presses turns an unreachable button into a failure, not an
    // endless loop.
    const auto tabTo = [&](const GameObject& object) {
        for (int presses = 0; presses < 4; ++presses) {
            engine.PressKey(Key::Tab);
            if (focus->Focused() != nullptr && &focus->Focused()->Object() == &object) {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(tabTo(other));
    engine.PressKey(Key::Enter);
    EXPECT_EQ(handler->presses, 0) << "Enter presses the focused button instead";

    ASSERT_TRUE(tabTo(*ready));
    engine.PressKey(Key::Enter);
    // Exactly one press: if the focused button and the placement both answered Enter, the count
    // would be 2.
    EXPECT_EQ(handler->presses, 1);
    EXPECT_FALSE(ready->ActiveSelf());

    // While placing, these two keys would have moved the size-2 ship to column 1 and turned it.
    engine.PressKey(Key::Right);
    engine.PressKey(CharacterKey('r'));
    EXPECT_EQ(Where(2), std::make_tuple(0, 0, true)) << "after Ready the keys leave the fleet alone";
    for (const auto& item : engine.renderer.LastFrame()) {
        EXPECT_NE(item.display->Object().Parent()->Name(), "SelectedShipRing") << "and no ship is marked";
    }
}

TEST_F(KeyboardPlacing, EnterWithoutAFocusIsReady) {
    // No Tab came first, so no button has the focus and Enter has to reach Ready through the
    // placement.
    engine.PressKey(Key::Enter);
    EXPECT_EQ(handler->presses, 1);
}

} // namespace
} // namespace bf::test
