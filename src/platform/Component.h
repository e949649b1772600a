#pragma once

#include "platform/RoutineRunner.h"

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bf {

class GameObject;
class Scene;
class RoutineRunner;
struct Platform;
class Log;
class FrameClock;

// Behaviour attached to a scene object. The scene calls the lifecycle steps in this order:
// OnCreated once (the first time the object is active in the scene), then OnShown each time it
// becomes active, OnFirstActivation once before its first Update, Update every frame and
// FixedUpdate at the fixed rate while active, OnHidden each time it stops being active (after its
// routines have been ended), and OnDestroyed once when the object is destroyed. Showing or hiding
// an object reaches the components of it and of every object below it, parents before children,
// each object's components in the order they were added.
class Component {
public:
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    // The object this component is attached to.
    GameObject& Object() const { return *object_; }

    // The scene of that object.
    Scene& GetScene() const;

    // The platform services (log, input, audio, stores...).
    Platform& GetPlatform() const;

    // The scene's log.
    Log& GetLog() const;

    // The frame clock: seconds since start, read once per frame.
    const FrameClock& Clock() const;
    double Now() const;
    double DeltaTime() const;

    // Whether this component takes part in the frame: enabled and its object active in the scene.
    bool IsActiveAndEnabled() const;

    // Switching a component off hides it (OnHidden, routines ended); on shows it again.
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);

    // Starts a timed routine owned by this component; refused (with a log line) while inactive.
    void StartRoutine(Routine<> routine);

    // Ends every routine of this component.
    void StopAllRoutines();

    // Number of routines alive.
    int RoutineCount() const;

    // Registers a handler for messages of this name that takes no argument (any argument is ignored).
    void OnMessage(std::string name, std::function<void()> handler);

    // Registers a handler for messages of this name whose argument is a T.
    template <typename T> void OnMessage(std::string name, std::function<void(const T&)> handler) {
        handlers_.push_back({std::move(name), [handler = std::move(handler)](const std::any& argument) {
                                 if (const T* value = std::any_cast<T>(&argument)) {
                                     handler(*value);
                                     return true;
                                 }
                                 return false;
                             }});
    }

    // Runs the handlers of this name; returns how many there were. A handler whose argument type
    // does not match is logged and skipped.
    int Deliver(std::string_view name, const std::any& argument);

    // A readable name of the component's type, for log lines.
    std::string TypeName() const;

protected:
    Component() = default;

    virtual void OnCreated() {}
    virtual void OnShown() {}
    virtual void OnFirstActivation() {}
    // The base Update and FixedUpdate do nothing; run once, they mark the component so that the
    // scene stops calling them (most components draw or take touches and have no steps). An
    // override therefore never calls them.
    virtual void Update() { noUpdate_ = true; }
    virtual void FixedUpdate() { noFixedUpdate_ = true; }
    virtual void OnHidden() {}
    virtual void OnDestroyed() {}

private:
    friend class GameObject;
    friend class Scene;

    struct Handler {
        std::string name;
        std::function<bool(const std::any&)> call;
    };

    GameObject* object_ = nullptr;
    bool enabled_ = true;
    bool created_ = false;
    bool shown_ = false;
    bool started_ = false;
    bool destroyed_ = false;
    bool noUpdate_ = false;
    bool noFixedUpdate_ = false;
    std::unique_ptr<RoutineRunner> routines_;
    std::vector<Handler> handlers_;
};

} // namespace bf
