#include "platform/Scene.h"

#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/RoutineRunner.h"

#include <algorithm>
#include <tuple>

namespace bf {

Scene::Scene(Platform& platform)
    : platform_(platform), camera_(platform.screen), root_(std::make_unique<GameObject>(*this, "")) {
    root_->activeInHierarchy_ = true;
}

Scene::~Scene() {
    // Components see OnDestroyed for a scene that goes away with them.
    if (started_) {
        DestroyComponents(*root_);
    }
    root_.reset();
}

Log& Scene::GetLog() const {
    return platform_.log;
}

namespace {

GameObject* FindIn(const GameObject& parent, std::string_view name, bool activeOnly) {
    for (auto* child : parent.Children()) {
        if (activeOnly && !child->ActiveInHierarchy()) {
            continue;
        }
        if (child->Name() == name) {
            return child;
        }
        if (auto* found = FindIn(*child, name, activeOnly)) {
            return found;
        }
    }
    return nullptr;
}

// Whether a query may find the shape: it takes part in the frame and is not on the excluded layer.
bool Queryable(const Component& shape, std::string_view excludedLayer) {
    return shape.IsActiveAndEnabled() && (excludedLayer.empty() || shape.Object().Layer() != excludedLayer);
}

} // namespace

GameObject* Scene::Find(std::string_view name) const {
    return FindIn(*root_, name, false);
}

GameObject* Scene::FindActive(std::string_view name) const {
    return FindIn(*root_, name, true);
}

GameObject& Scene::Instantiate(const Prefab& prefab, GameObject& parent) {
    GameObject& made = prefab(parent);
    if (started_) {
        Flush();
    }
    return made;
}

void Scene::Destroy(GameObject& object) {
    if (object.destroyed_ || &object == root_.get()) {
        return;
    }
    destroyed_.push_back(&object);
    object.SetActive(false);
    std::function<void(GameObject&)> mark = [&](GameObject& o) {
        o.destroyed_ = true;
        for (auto* child : o.childList_) {
            mark(*child);
        }
    };
    mark(object);
    MarkOrderStale();
}

void Scene::ShowComponent(Component& component) {
    if (!component.IsActiveAndEnabled() || component.shown_) {
        return;
    }
    if (!component.created_) {
        component.created_ = true;
        Guard(component, "OnCreated", [&] { component.OnCreated(); });
        if (!component.IsActiveAndEnabled()) {
            return;
        }
    }
    component.shown_ = true;
    Guard(component, "OnShown", [&] { component.OnShown(); });
    lifecycleDue_ = true;
}

void Scene::HideComponent(Component& component) {
    if (component.IsActiveAndEnabled() || !component.shown_) {
        return;
    }
    component.shown_ = false;
    component.StopAllRoutines();
    Guard(component, "OnHidden", [&] { component.OnHidden(); });
}

void Scene::Flush() {
    started_ = true;
    if (!lifecycleDue_) {
        return;
    }
    lifecycleDue_ = false;
    // Steps may add objects; the list is taken again until nothing new is due.
    for (int pass = 0; pass < 8; ++pass) {
        const auto components = ComponentsInOrder();
        for (auto* component : components) {
            ShowComponent(*component);
        }
        for (auto* component : components) {
            StartComponent(*component);
        }
        if (!lifecycleDue_) {
            break;
        }
        lifecycleDue_ = false;
    }
}

void Scene::StartComponent(Component& component) {
    if (component.shown_ && !component.started_ && component.IsActiveAndEnabled()) {
        component.started_ = true;
        Guard(component, "OnFirstActivation", [&] { component.OnFirstActivation(); });
    }
}

void Scene::Step(double seconds, const InputFrame& input) {
    clock_.Advance(seconds);
    input_.BeginFrame(input);
    Flush();
    FixedSteps();
    UpdateComponents();
    ResumeRoutines();
    tweens_.Advance(clock_.DeltaTime());
    RemoveDestroyed();
}

void Scene::FixedSteps() {
    constexpr auto interval = static_cast<std::int64_t>(FixedInterval * 1e6);
    fixedAccumulator_ += FrameClock::ToMicros(clock_.DeltaTime());
    while (fixedAccumulator_ >= interval) {
        fixedAccumulator_ -= interval;
        const auto components = ComponentsInOrder();
        for (auto* component : components) {
            if (component->started_ && component->IsActiveAndEnabled()) {
                Guard(*component, "FixedUpdate", [&] { component->FixedUpdate(); });
            }
        }
    }
}

void Scene::UpdateComponents() {
    const auto components = ComponentsInOrder();
    for (auto* component : components) {
        if (!component->IsActiveAndEnabled() || !component->shown_) {
            continue;
        }
        StartComponent(*component);
        // Its first activation may have hidden it.
        if (component->IsActiveAndEnabled()) {
            Guard(*component, "Update", [&] { component->Update(); });
        }
    }
}

void Scene::ResumeRoutines() {
    const auto components = ComponentsInOrder();
    for (auto* component : components) {
        if (component->routines_ && component->IsActiveAndEnabled()) {
            component->routines_->Tick();
        }
    }
}

void Scene::RemoveDestroyed() {
    auto pending = std::move(destroyed_);
    destroyed_.clear();
    for (auto* object : pending) {
        DestroyComponents(*object);
        if (object->parent_ != nullptr) {
            object->parent_->DetachChild(*object);
        }
    }
    if (!pending.empty()) {
        MarkOrderStale();
    }
}

void Scene::DestroyComponents(GameObject& object) {
    tweens_.CancelOn(object);
    for (auto& component : object.components_) {
        component->StopAllRoutines();
        if (component->created_ && !component->destroyed_) {
            Guard(*component, "OnDestroyed", [&] { component->OnDestroyed(); });
        }
        component->destroyed_ = true;
    }
    for (auto* child : object.childList_) {
        DestroyComponents(*child);
    }
}

const std::vector<Component*>& Scene::ComponentsInOrder() {
    if (orderStale_) {
        RebuildOrder();
    }
    return order_;
}

void Scene::RebuildOrder() {
    order_.clear();
    shapes2D_.clear();
    shapes3D_.clear();
    Collect(*root_);
    orderStale_ = false;
}

void Scene::Collect(GameObject& object) {
    for (auto& component : object.components_) {
        if (component->destroyed_) {
            continue;
        }
        order_.push_back(component.get());
        if (auto* shape = dynamic_cast<Shape2D*>(component.get())) {
            shapes2D_.push_back(shape);
        } else if (auto* box = dynamic_cast<BoxShape3D*>(component.get())) {
            shapes3D_.push_back(box);
        }
    }
    for (auto* child : object.childList_) {
        if (!child->destroyed_) {
            Collect(*child);
        }
    }
}

std::vector<Shape2D*> Scene::ShapesAt(Vector2 point, std::string_view excludedLayer) {
    ComponentsInOrder();
    struct Candidate {
        Shape2D* shape;
        int order;
        float z;
        std::size_t index;
    };
    std::vector<Candidate> hits;
    for (std::size_t i = 0; i < shapes2D_.size(); ++i) {
        auto* shape = shapes2D_[i];
        if (!Queryable(*shape, excludedLayer)) {
            continue;
        }
        const auto& object = shape->Object();
        if (shape->OverlapsPoint(point)) {
            hits.push_back({shape, object.DrawOrder(), object.Position().z, i});
        }
    }
    std::sort(hits.begin(), hits.end(), [](const Candidate& a, const Candidate& b) {
        return std::tuple(-a.order, a.z, -static_cast<long long>(a.index)) <
               std::tuple(-b.order, b.z, -static_cast<long long>(b.index));
    });
    std::vector<Shape2D*> result;
    for (const auto& hit : hits) {
        result.push_back(hit.shape);
    }
    return result;
}

Shape2D* Scene::ShapeAt(Vector2 point, std::string_view excludedLayer) {
    ComponentsInOrder();
    // Every button of a screen asks about the same touch in one frame; the answer is kept until
    // anything in the scene moves, shows, hides or changes shape.
    if (queryCache_.generation == generation_ && queryCache_.point == point &&
        queryCache_.excluded == excludedLayer) {
        return queryCache_.result;
    }
    Shape2D* best = nullptr;
    int bestOrder = 0;
    float bestZ = 0;
    for (auto* shape : shapes2D_) {
        if (!Queryable(*shape, excludedLayer)) {
            continue;
        }
        const auto& object = shape->Object();
        if (best != nullptr && object.DrawOrder() < bestOrder) {
            continue;
        }
        if (!shape->OverlapsPoint(point)) {
            continue;
        }
        const float z = object.Position().z;
        if (best == nullptr || object.DrawOrder() > bestOrder || z <= bestZ) {
            best = shape;
            bestOrder = object.DrawOrder();
            bestZ = z;
        }
    }
    queryCache_ = {generation_, point, std::string(excludedLayer), best};
    return best;
}

Scene::RaycastHit Scene::Raycast(const Ray& ray, float maxDistance, std::string_view excludedLayer) {
    ComponentsInOrder();
    RaycastHit nearest;
    for (auto* shape : shapes3D_) {
        if (!Queryable(*shape, excludedLayer)) {
            continue;
        }
        float distance = 0;
        if (shape->Intersect(ray, maxDistance, distance) &&
            (nearest.shape == nullptr || distance < nearest.distance)) {
            nearest = {shape, distance};
        }
    }
    return nearest;
}

Ray Scene::ScreenPointToRay(Vector2 screenPoint) const {
    return {camera_.ScreenToWorld({screenPoint.x, screenPoint.y, 0}), {0, 0, 1}};
}

void Scene::Guard(Component& component, const char* step, const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& error) {
        GetLog().Write("Error in " + component.TypeName() + "." + step + " on " + component.Object().Name() +
                       ": " + error.what());
    } catch (...) {
        GetLog().Write("Unknown error in " + component.TypeName() + "." + step + " on " +
                       component.Object().Name());
    }
}

} // namespace bf
