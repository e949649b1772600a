/*
 * Drives text fields through a headless engine: a simulated finger presses a button, the button's
 * message activates the field, and the tests then play the user by typing into or finishing the
 * fake keyboard. Results are read from the field's display, its placeholder, the platform log and
 * the options the keyboard was opened with. The selected field and the open keyboard are static
 * members of TextInputBehaviour, so every test has to start with them reset. Display changes that
 * depend on input or time are checked after stepping the engine.
 */
#include "UiTestScene.h"

#include "platform/Displays.h"
#include "platform/Scene.h"

#include <memory>
#include <vector>

namespace bf::test {
namespace {

// A text field with its display, placeholder and a button over it that activates it.
struct Field {
    // These refer to components and objects created in the fixture's scene, so a Field is usable
    // only while that engine exists.
    TextInputBehaviour& input;
    TextDisplay& display;
    GameObject& placeholder;
};

class TextInputTest : public UiTestScene {
protected:
    // Fields in one scene need positions that keep their 2 x 0.5 hit shapes apart, or a tap could
    // land on the wrong one.
    Field AddField(const std::string& name, Vector3 position, std::string title = {}, bool password = false) {
        auto& object = engine.scene.CreateObject(name);
        object.SetLocalPosition(position);
        object.AddComponent<BoxShape2D>(Vector2{2, 0.5f});
        auto& display = object.CreateChild("Text").AddComponent<TextDisplay>("");
        auto& placeholder = object.CreateChild("Placeholder");
        auto& input = object.AddComponent<TextInputBehaviour>();
        input.textMesh = &display;
        input.Placeholder = &placeholder;
        input.Title = std::move(title);
        input.Description = name + " hint";
        input.IsPassword = password;
        auto& button = object.AddComponent<GenericButton>();
        // The button targets its own object, so "activate" reaches the TextInputBehaviour sitting
        // beside it.
        button.target = &object;
        button.broadcastMessage = "activate";
        return {input, display, placeholder};
    }

    // The press takes effect in the one step made here, so callers can check the activation
    // straight away. No step follows the release.
    void Tap(const TextInputBehaviour& field) {
        TouchDown(++finger, field.Object());
        engine.Step();
        engine.input.EndTouch(finger);
    }

    // Incremented before use, so each tap in a test has its own finger id, starting at 1.
    int finger = 0;
};

TEST_F(TextInputTest, TheValueIsClippedToItsLastCharactersAndMaskedForPasswords) {
    struct Case {
        std::string title;
        bool password;
        std::string shown;
    };
    // At most nine characters are shown: "twelve_chars" has 12 and loses its first three. The
    // accented title is 12 characters in 15 bytes, so counting bytes would keep less of it. The
    // three-character password is five bytes, yet gives three asterisks.
    const Case cases[] = {
        {"ninechars", false, "ninechars"},
        {"twelve_chars", false, "lve_chars"},
        {"ninechars", true, "*********"},
        {"twelve_chars", true, "*********"},
        {"ten_chars!", false, "en_chars!"},
        // Characters, not bytes: a clip never cuts a character in two.
        {"\xC3\xA9t\xC3\xA9_\xC3\xA0_la_mer", false, "_\xC3\xA0_la_mer"},
        {"\xC3\xA9t\xC3\xA9", true, "***"},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // Fields from earlier cases stay in the scene, so each gets its own name and a place one
        // unit higher, from y = -4 up to 2.
        auto field = AddField("Field" + std::to_string(index), {0, -4.0f + index}, c.title, c.password);
        ++index;
        engine.Step();
        EXPECT_EQ(field.display.Text(), c.shown);
        EXPECT_FALSE(field.placeholder.ActiveSelf());
    }
}

TEST_F(TextInputTest, AnEmptyValueShowsThePlaceholderAndNoText) {
    auto field = AddField("Empty", {0, 0});
    engine.Step();
    EXPECT_TRUE(field.placeholder.ActiveSelf());
    EXPECT_EQ(field.display.Text(), "");
    // No step follows: SetText itself has to update both the text and the placeholder.
    field.input.SetText("abc");
    EXPECT_FALSE(field.placeholder.ActiveSelf());
    EXPECT_EQ(field.display.Text(), "abc");
}

TEST_F(TextInputTest, PressingTheFieldOpensTheKeyboardWithItsValueHintAndMaskedMode) {
    for (const bool password : {false, true}) {
        SCOPED_TRACE(password);
        auto field =
            AddField(password ? "Password" : "Username", {0, password ? 1.0f : -1.0f}, "old", password);
        engine.Step();
        Tap(field.input);
        EXPECT_TRUE(engine.platform.log.Contains("activated"));
        // Fatal on failure, because the next line dereferences the pointer.
        ASSERT_NE(engine.platform.keyboard.Last(), nullptr);
        const KeyboardOptions& options = engine.platform.keyboard.Last()->Options();
        EXPECT_EQ(options.text, "old");
        EXPECT_EQ(options.hint, field.input.Description);
        EXPECT_EQ(options.secure, password);
        EXPECT_FALSE(options.autocorrection);
        EXPECT_FALSE(options.multiline);
        EXPECT_FALSE(options.alert);
        EXPECT_EQ(options.characterLimit, 0);
        EXPECT_EQ(TextInputBehaviour::lastSelected, &field.input);
        engine.StepFrames(2);
    }
}

TEST_F(TextInputTest, TheCaretBlinksEachStateLastingAtLeastTheCaretTimeAndTypedTextShowsAtOnce) {
    auto field = AddField("Name", {0, 0});
    engine.Step();
    Tap(field.input);
    // Activation happened in the step inside Tap, so the first caret-off period is timed from
    // here.
    const double activatedAt = engine.scene.Clock().Now();

    // Each character is shown in the frame it is typed in, whatever the caret is doing.
    for (const std::string typed : {"A", "An", "Ann"}) {
        engine.platform.keyboard.Last()->SetText(typed);
        engine.Step();
        EXPECT_EQ(field.input.Title, typed);
        EXPECT_EQ(field.display.Text(), typed) << "shown in the frame it was typed in";
    }

    // Seeded with the activation time, so five entries mean four caret changes: on, off, on, off.
    std::vector<double> changes{activatedAt};
    bool caret = false;
    while (changes.size() < 5) {
        engine.Step();
        const bool shown = field.display.Text().ends_with("|");
        if (shown != caret) {
            caret = shown;
            changes.push_back(engine.scene.Clock().Now());
            EXPECT_EQ(field.display.Text(), shown ? "Ann|" : "Ann");
        }
        // Bounds the loop, which would otherwise never end if the caret stood still.
        ASSERT_LT(engine.scene.Clock().Now(), activatedAt + 5) << "the caret stopped blinking";
    }
    // A change can only appear on a frame, so a state may outlast CaretSeconds a little but must
    // not fall short of it. The 1e-9 absorbs rounding in the subtraction.
    for (std::size_t i = 1; i < changes.size(); ++i) {
        const double lasted = changes[i] - changes[i - 1];
        EXPECT_GE(lasted, TextInputBehaviour::CaretSeconds - 1e-9);
        EXPECT_LT(lasted, TextInputBehaviour::CaretSeconds + 0.04);
    }
}

TEST_F(TextInputTest, FinishingTheKeyboardEndsEditingWithTheCaretOff) {
    auto field = AddField("Name", {0, 0});
    engine.Step();
    Tap(field.input);
    // Long enough for the caret to come on and not yet go off again, which the assertion below
    // confirms.
    engine.StepSeconds(0.45);
    ASSERT_EQ(field.display.Text(), "|");

    // The text and the finish arrive before the same step, so the last typed value must still be
    // taken over as editing ends.
    engine.platform.keyboard.Last()->SetText("Bob");
    engine.platform.keyboard.Last()->Finish();
    engine.Step();
    EXPECT_TRUE(engine.platform.log.Contains("keyboard != null && keyboard.done"));
    EXPECT_EQ(field.display.Text(), "Bob");
    EXPECT_EQ(TextInputBehaviour::lastSelected, nullptr);
    EXPECT_EQ(TextInputBehaviour::keyboard, nullptr);
    // Well over the 0.45 seconds after which the caret was showing above, so a blink still running
    // would have had time to act.
    engine.StepSeconds(1);
    EXPECT_EQ(field.display.Text(), "Bob") << "no caret once editing has ended";
}

TEST_F(TextInputTest, ActivatingASecondFieldTurnsTheFirstFieldsCaretOff) {
    auto first = AddField("First", {0, 1}, "one");
    auto second = AddField("Second", {0, -1}, "two");
    engine.Step();
    Tap(first.input);
    engine.StepSeconds(0.45);
    ASSERT_EQ(first.display.Text(), "one|");

    engine.Step();
    Tap(second.input);
    // Checked without a further step: the first field must be redrawn during the step that
    // activates the second.
    EXPECT_EQ(first.display.Text(), "one") << "redrawn without the caret at once";
    EXPECT_FALSE(first.input.lastWithSymbol);
    EXPECT_EQ(TextInputBehaviour::lastSelected, &second.input);
    // Moving to another field opens a second keyboard instead of reusing the first.
    EXPECT_EQ(engine.platform.keyboard.OpenCount(), 2);
    engine.StepSeconds(0.45);
    EXPECT_EQ(first.display.Text(), "one");
    EXPECT_EQ(second.display.Text(), "two|");
}

// Uses no fixture because the engine must be destroyed in mid-test, while the fixture keeps its
// engine as a member until the test is over.
TEST(TextInputLifetime, AFieldOfAGoneSceneIsNoLongerTheOneBeingEdited) {
    // Without the fixture's constructor, the static state has to be reset by hand.
    TextInputBehaviour::ResetForTests();
    auto engine = std::make_unique<HeadlessEngine>();
    auto& field = engine->scene.CreateObject("Field").AddComponent<TextInputBehaviour>();
    engine->Step();
    // Called directly, as this field has no button, display or placeholder attached.
    field.activate();
    ASSERT_EQ(TextInputBehaviour::lastSelected, &field);
    // From here on the field reference dangles, so only static members may be used.
    engine.reset();
    EXPECT_EQ(TextInputBehaviour::lastSelected, nullptr);
    EXPECT_EQ(TextInputBehaviour::keyboard, nullptr);
    TextInputBehaviour::unselect(); // nothing left to touch
}

} // namespace
} // namespace bf::test
