#pragma once

#include "platform/Math.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace bf {

class GameObject;

// The value-animation facility: moves, scales and value fades over a time, linear in time, each
// with an optional name (to cancel it) and a completion callback. An animation starts counting in
// the frame after the one that started it; a cancelled animation never completes.
class Tweener {
public:
    using Done = std::function<void()>;

    // Puts the object at a local position and moves it back to where it was.
    void MoveFrom(GameObject& object, Vector3 fromLocal, double seconds, std::string name = {},
                  Done done = {});
    // Moves the object from where it is to a local position.
    void MoveTo(GameObject& object, Vector3 toLocal, double seconds, std::string name = {}, Done done = {});
    // Sets the object's local scale and grows or shrinks it back to what it was.
    void ScaleFrom(GameObject& object, Vector3 fromScale, double seconds, std::string name = {},
                   Done done = {});
    // Scales the object from its local scale to another.
    void ScaleTo(GameObject& object, Vector3 toScale, double seconds, std::string name = {}, Done done = {});
    // Runs a value from one number to another, handing each step to apply (volume fades).
    // The owner, if given, cancels it when destroyed.
    void Fade(float from, float to, double seconds, std::function<void(float)> apply, std::string name = {},
              Done done = {}, GameObject* owner = nullptr);

    // Cancels every animation of this name.
    void Cancel(std::string_view name);
    // Cancels every animation of this object.
    void CancelOn(const GameObject& object);
    // Cancels the animations of this name that belong to this object (its fades included), so that
    // objects can use the same names without reaching each other's animations.
    void CancelOn(const GameObject& object, std::string_view name);
    // Whether an animation of this name is running.
    bool IsRunning(std::string_view name) const;
    // Whether an animation of this name that belongs to this object is running.
    bool IsRunningOn(const GameObject& object, std::string_view name) const;
    // Number of running animations.
    int Count() const;

    // Advances every animation by a frame's duration; called by the frame loop.
    void Advance(double seconds);

private:
    struct Animation {
        std::string name;
        const GameObject* owner = nullptr;
        double duration = 0;
        double elapsed = 0;
        bool cancelled = false;
        std::function<void(float)> apply;
        Done done;
    };

    void Add(Animation animation);
    // Cancels every animation, running or just added, that the predicate picks.
    template <typename Match> void CancelWhere(const Match& match);
    // How many animations not cancelled the predicate picks.
    template <typename Match> int CountRunning(const Match& match) const;

    std::vector<Animation> animations_;
    std::vector<Animation> added_;
};

} // namespace bf
