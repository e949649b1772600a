#include "platform/Tweener.h"

#include "platform/GameObject.h"

#include <algorithm>

namespace bf {

void Tweener::MoveFrom(GameObject& object, Vector3 fromLocal, double seconds, std::string name, Done done) {
    const Vector3 to = object.LocalPosition();
    object.SetLocalPosition(fromLocal);
    Add({std::move(name), &object, seconds, 0, false,
         [&object, fromLocal, to](float t) { object.SetLocalPosition(Lerp(fromLocal, to, t)); },
         std::move(done)});
}

void Tweener::MoveTo(GameObject& object, Vector3 toLocal, double seconds, std::string name, Done done) {
    const Vector3 from = object.LocalPosition();
    Add({std::move(name), &object, seconds, 0, false,
         [&object, from, toLocal](float t) { object.SetLocalPosition(Lerp(from, toLocal, t)); },
         std::move(done)});
}

void Tweener::ScaleFrom(GameObject& object, Vector3 fromScale, double seconds, std::string name, Done done) {
    const Vector3 to = object.LocalScale();
    object.SetLocalScale(fromScale);
    Add({std::move(name), &object, seconds, 0, false,
         [&object, fromScale, to](float t) { object.SetLocalScale(Lerp(fromScale, to, t)); },
         std::move(done)});
}

void Tweener::ScaleTo(GameObject& object, Vector3 toScale, double seconds, std::string name, Done done) {
    const Vector3 from = object.LocalScale();
    Add({std::move(name), &object, seconds, 0, false,
         [&object, from, toScale](float t) { object.SetLocalScale(Lerp(from, toScale, t)); },
         std::move(done)});
}

void Tweener::Fade(float from, float to, double seconds, std::function<void(float)> apply, std::string name,
                   Done done, GameObject* owner) {
    Add({std::move(name), owner, seconds, 0, false,
         [from, to, apply = std::move(apply)](float t) { apply(Lerp(from, to, t)); }, std::move(done)});
}

void Tweener::Add(Animation animation) {
    animation.apply(0);
    added_.push_back(std::move(animation));
}

void Tweener::Cancel(std::string_view name) {
    for (auto* list : {&animations_, &added_}) {
        for (auto& animation : *list) {
            if (animation.name == name) {
                animation.cancelled = true;
            }
        }
    }
}

void Tweener::CancelOn(const GameObject& object) {
    for (auto* list : {&animations_, &added_}) {
        for (auto& animation : *list) {
            if (animation.owner == &object) {
                animation.cancelled = true;
            }
        }
    }
}

void Tweener::CancelOn(const GameObject& object, std::string_view name) {
    for (auto* list : {&animations_, &added_}) {
        for (auto& animation : *list) {
            if (animation.owner == &object && animation.name == name) {
                animation.cancelled = true;
            }
        }
    }
}

bool Tweener::IsRunningOn(const GameObject& object, std::string_view name) const {
    const auto matches = [&](const Animation& a) {
        return !a.cancelled && a.owner == &object && a.name == name;
    };
    return std::any_of(animations_.begin(), animations_.end(), matches) ||
           std::any_of(added_.begin(), added_.end(), matches);
}

bool Tweener::IsRunning(std::string_view name) const {
    const auto matches = [name](const Animation& a) { return !a.cancelled && a.name == name; };
    return std::any_of(animations_.begin(), animations_.end(), matches) ||
           std::any_of(added_.begin(), added_.end(), matches);
}

int Tweener::Count() const {
    const auto live = [](const Animation& a) { return !a.cancelled; };
    return static_cast<int>(std::count_if(animations_.begin(), animations_.end(), live) +
                            std::count_if(added_.begin(), added_.end(), live));
}

void Tweener::Advance(double seconds) {
    // Animations added during this pass (by a completion callback) wait for the next frame.
    std::vector<Done> completed;
    for (auto& animation : animations_) {
        if (animation.cancelled) {
            continue;
        }
        animation.elapsed += seconds;
        const bool finished = animation.elapsed >= animation.duration;
        const double t = finished || animation.duration <= 0 ? 1.0 : animation.elapsed / animation.duration;
        animation.apply(static_cast<float>(t));
        if (finished) {
            animation.cancelled = true;
            if (animation.done) {
                completed.push_back(std::move(animation.done));
            }
        }
    }
    std::erase_if(animations_, [](const Animation& a) { return a.cancelled; });
    for (auto& done : completed) {
        done();
    }
    for (auto& animation : added_) {
        if (!animation.cancelled) {
            animations_.push_back(std::move(animation));
        }
    }
    added_.clear();
}

} // namespace bf
