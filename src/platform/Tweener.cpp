/*
 * Runs timed value changes as callbacks that receive a fraction from 0 to 1. Moves, scales and
 * fades all become an Animation handed to Add, which applies the start value at once and parks the
 * entry in added_. Advance steps the entries in animations_, drops finished and cancelled ones,
 * runs completion callbacks and only then takes in the parked entries. Cancelling just sets a
 * flag, and both lists are searched, so a parked animation can be cancelled or found like a
 * running one.
 */
#include "platform/Tweener.h"

#include "platform/GameObject.h"

#include <algorithm>

namespace bf {

void Tweener::MoveFrom(GameObject& object, Vector3 fromLocal, double seconds, std::string name, Done done) {
    // Read before the object is displaced, since this is the position it has to return to.
    const Vector3 to = object.LocalPosition();
    object.SetLocalPosition(fromLocal);
    MoveTo(object, to, seconds, std::move(name), std::move(done));
}

void Tweener::MoveTo(GameObject& object, Vector3 toLocal, double seconds, std::string name, Done done) {
    const Vector3 from = object.LocalPosition();
    // The start is captured by value, so each step is computed from the fixed end points and not
    // from the object's current position. The object is captured by reference and must exist
    // whenever the step runs.
    Add({std::move(name), &object, seconds, 0, false,
         [&object, from, toLocal](float t) { object.SetLocalPosition(Lerp(from, toLocal, t)); },
         std::move(done)});
}

void Tweener::ScaleFrom(GameObject& object, Vector3 fromScale, double seconds, std::string name, Done done) {
    // As in MoveFrom, the scale to return to must be read before it is overwritten.
    const Vector3 to = object.LocalScale();
    object.SetLocalScale(fromScale);
    ScaleTo(object, to, seconds, std::move(name), std::move(done));
}

void Tweener::ScaleTo(GameObject& object, Vector3 toScale, double seconds, std::string name, Done done) {
    const Vector3 from = object.LocalScale();
    Add({std::move(name), &object, seconds, 0, false,
         [&object, from, toScale](float t) { object.SetLocalScale(Lerp(from, toScale, t)); },
         std::move(done)});
}

// Without an owner the fade can be cancelled by name only, because CancelOn compares owners.
void Tweener::Fade(float from, float to, double seconds, std::function<void(float)> apply, std::string name,
                   Done done, GameObject* owner) {
    Add({std::move(name), owner, seconds, 0, false,
         [from, to, apply = std::move(apply)](float t) { apply(Lerp(from, to, t)); }, std::move(done)});
}

void Tweener::Add(Animation animation) {
    // Shows the start value immediately instead of leaving the old one visible until the first
    // counted frame.
    animation.apply(0);
    added_.push_back(std::move(animation));
}

template <typename Match> void Tweener::CancelWhere(const Match& match) {
    for (auto* list : {&animations_, &added_}) {
        for (auto& animation : *list) {
            if (match(animation)) {
                // Entries are flagged and not erased, because a step callback may cancel while
                // Advance is looping over animations_.
                animation.cancelled = true;
            }
        }
    }
}

template <typename Match> int Tweener::CountRunning(const Match& match) const {
    const auto live = [&](const Animation& a) { return !a.cancelled && match(a); };
    return static_cast<int>(std::count_if(animations_.begin(), animations_.end(), live) +
                            std::count_if(added_.begin(), added_.end(), live));
}

void Tweener::Cancel(std::string_view name) {
    CancelWhere([name](const Animation& a) { return a.name == name; });
}

void Tweener::CancelOn(const GameObject& object) {
    CancelWhere([&object](const Animation& a) { return a.owner == &object; });
}

void Tweener::CancelOn(const GameObject& object, std::string_view name) {
    CancelWhere([&object, name](const Animation& a) { return a.owner == &object && a.name == name; });
}

bool Tweener::IsRunningOn(const GameObject& object, std::string_view name) const {
    return CountRunning(
               [&object, name](const Animation& a) { return a.owner == &object && a.name == name; }) > 0;
}

bool Tweener::IsRunning(std::string_view name) const {
    return CountRunning([name](const Animation& a) { return a.name == name; }) > 0;
}

int Tweener::Count() const {
    return CountRunning([](const Animation&) { return true; });
}

void Tweener::Advance(double seconds) {
    // Animations added during this pass (by a completion callback) wait for the next frame.
    std::vector<Done> completed;
    for (auto& animation : animations_) {
        if (animation.cancelled) {
            continue;
        }
        animation.elapsed += seconds;
        // With a duration of 0.5 and frames of 0.25, the first pass gives t = 0.5 and the second
        // finishes at exactly 1. A long frame cannot overshoot the end, and a zero duration
        // finishes in its first pass without a division.
        const bool finished = animation.elapsed >= animation.duration;
        const double t = finished || animation.duration <= 0 ? 1.0 : animation.elapsed / animation.duration;
        animation.apply(static_cast<float>(t));
        if (finished) {
            animation.cancelled = true;
            if (animation.done) {
                // Callbacks are set aside until the loop is over and the finished entries are
                // gone, so a callback that asks IsRunning no longer finds its own animation.
                completed.push_back(std::move(animation.done));
            }
        }
    }
    std::erase_if(animations_, [](const Animation& a) { return a.cancelled; });
    for (auto& done : completed) {
        done();
    }
    // Merging comes last, so these entries have not been charged for this frame's time. Those
    // cancelled while parked are dropped here.
    for (auto& animation : added_) {
        if (!animation.cancelled) {
            animations_.push_back(std::move(animation));
        }
    }
    added_.clear();
}

} // namespace bf
