#pragma once

#include "platform/Shape.h"
#include "platform/headless/HeadlessEngine.h"
#include "support/ClientStatics.h"
#include "ui/GenericButton.h"
#include "ui/NavigationMain.h"
#include "ui/TextInputBehaviour.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bf::test {

// A component that counts the deliveries of one message name and keeps the argument it got.
// The kind of argument it accepts is chosen when it is added, as a real handler's signature would.
class Receiver : public Component {
public:
    enum class Accepts { Nothing, Text, Object, Both };

    explicit Receiver(std::string message = "Pressed", Accepts accepts = Accepts::Nothing) {
        switch (accepts) {
        case Accepts::Nothing:
            OnMessage(message, [this] { ++count; });
            break;
        case Accepts::Text:
            OnMessage<std::string>(message, [this](const std::string& text) {
                ++count;
                lastText = text;
            });
            break;
        case Accepts::Object:
            OnMessage<GameObject*>(message, [this](GameObject* const& object) {
                ++count;
                lastObject = object;
            });
            break;
        case Accepts::Both:
            OnMessage<GenericButton::GenericButtonParams>(
                message, [this](const GenericButton::GenericButtonParams& params) {
                    ++count;
                    lastObject = params.paramObject;
                    lastText = params.paramString;
                });
            break;
        }
    }

    int count = 0;
    std::string lastText;
    GameObject* lastObject = nullptr;
};

// A button laid out in the scene: its object with a hit shape, the button, and its target.
struct TestButton {
    GameObject& object;
    GenericButton& button;
    GameObject& target;
    Receiver& receiver;
};

// A headless scene on a phone (a finger also holds the mouse button) with the widgets' process-wide
// state reset, as at the start of a fresh process.
class UiTestScene : public testing::Test {
protected:
    UiTestScene() {
        ResetClientStatics();
        engine.scene.GetInput().SetMobile(true);
    }

    // A 1 x 1 button at a scene position whose target receives "Pressed" with no argument.
    TestButton AddButton(const std::string& name, Vector3 position,
                         Receiver::Accepts accepts = Receiver::Accepts::Nothing) {
        auto& object = engine.scene.CreateObject(name);
        object.SetLocalPosition(position);
        object.AddComponent<BoxShape2D>(Vector2{1, 1});
        auto& target = engine.scene.CreateObject(name + "Target");
        auto& receiver = target.AddComponent<Receiver>("Pressed", accepts);
        auto& button = object.AddComponent<GenericButton>();
        button.target = &target;
        button.broadcastMessage = "Pressed";
        return {object, button, target, receiver};
    }

    // Starts a finger on an object's centre.
    void TouchDown(int finger, const GameObject& object) {
        engine.input.BeginTouch(finger, engine.ScreenPointOf(object));
    }

    HeadlessEngine engine;
};

} // namespace bf::test
