/*
 * Runs a tree of objects and their components frame by frame and answers queries about what lies
 * at a point or along a ray. Step drives a frame: clock and input, due lifecycle calls, fixed and
 * ordinary updates, routines, tweens, removal of destroyed objects and then the picture. The
 * component list, draw list and placements are made when needed and reused until a stale flag or
 * counter says otherwise. Destroy only marks and queues an object, so pointers in a list being
 * walked stay good until the removal near the end of the step.
 */
#include "platform/Scene.h"

#include "platform/Displays.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/Renderer.h"
#include "platform/RoutineRunner.h"

#include <algorithm>

namespace bf {

Scene::Scene(Platform& platform)
    : platform_(platform), camera_(platform.screen), root_(std::make_unique<GameObject>(*this, "")) {
    // The root has no parent to take this from, and nothing in the tree takes part in frames while
    // it is false.
    root_->activeInHierarchy_ = true;
}

Scene::~Scene() {
    // Components see OnDestroyed for a scene that goes away with them.
    if (started_) {
        DestroyComponents(*root_);
    }
    // Freeing the tree here lets objects go while the scene's other members still exist.
    root_.reset();
}

Log& Scene::GetLog() const {
    return platform_.log;
}

namespace {

// Searches depth first and returns the first match, so a name deep under the first child wins over
// the same name on the second. The parent itself is not compared.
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

// Component::IsActiveAndEnabled, here where the frame's loops can have it inline.
bool Scene::TakesPart(const Component& component) {
    return component.enabled_ && !component.destroyed_ && component.object_ != nullptr &&
           component.object_->activeInHierarchy_;
}

// The shared pointer keeps the list alive for its walker when a step adds a component and
// RebuildOrder puts a new list in place.
std::shared_ptr<const std::vector<Component*>> Scene::StepList() {
    ComponentsInOrder();
    return order_;
}

GameObject* Scene::Find(std::string_view name) const {
    return FindIn(*root_, name, false);
}

GameObject* Scene::FindActive(std::string_view name) const {
    return FindIn(*root_, name, true);
}

GameObject& Scene::Instantiate(const Prefab& prefab, GameObject& parent) {
    GameObject& made = prefab(parent);
    // Once the scene runs, due lifecycle calls are made before the new object is handed back.
    // Before that they wait for the first Flush, when the whole tree exists.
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
    // Marking the descendants too makes a later Destroy of a child return at once, so it is not
    // queued a second time below its parent.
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
        // Set before the call, so that a nested Flush cannot run OnCreated twice.
        component.created_ = true;
        Guard(component, "OnCreated", [&] { component.OnCreated(); });
        // OnCreated may have switched its own component off. It then gets no OnShown now, and a
        // later call skips OnCreated and goes on from here.
        if (!component.IsActiveAndEnabled()) {
            return;
        }
    }
    component.shown_ = true;
    Guard(component, "OnShown", [&] { component.OnShown(); });
    lifecycleDue_ = true;
}

// The component must already be switched off or inactive when this is called. started_ stays set,
// so showing it again does not repeat OnFirstActivation.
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
        // This is a copy, because the calls below can rebuild the list. Two loops let the listed
        // components be created and shown before the first of them gets OnFirstActivation.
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
    inFrame_ = true;
    frameAnswers_.clear();
    Flush();
    FixedSteps();
    UpdateComponents();
    ResumeRoutines();
    tweens_.Advance(clock_.DeltaTime());
    RemoveDestroyed();
    inFrame_ = false;
    Draw();
}

void Scene::Draw() {
    if (renderer_ != nullptr) {
        // A renderer needs only the displays; the hit shapes are placed when a query asks.
        renderer_->Draw(PictureList(), camera_);
    }
}

void Scene::FixedSteps() {
    constexpr auto interval = static_cast<std::int64_t>(FixedInterval * 1e6);
    // Time left over is carried to the next frame. If the interval were 20000 microseconds, a
    // frame of 50000 would run two steps and leave 10000; a short frame may run none.
    fixedAccumulator_ += FrameClock::ToMicros(clock_.DeltaTime());
    while (fixedAccumulator_ >= interval) {
        fixedAccumulator_ -= interval;
        const auto components = StepList();
        for (auto* component : *components) {
            if (component->started_ && !component->noFixedUpdate_ && TakesPart(*component)) {
                Guard(*component, "FixedUpdate", [&] { component->FixedUpdate(); });
            }
        }
    }
}

void Scene::UpdateComponents() {
    const auto components = StepList();
    for (auto* component : *components) {
        // noUpdate_ skips a component only once it has started; until then it must get through to
        // StartComponent, which covers those shown after this frame's Flush.
        if ((component->started_ && component->noUpdate_) || !component->shown_ || !TakesPart(*component)) {
            continue;
        }
        StartComponent(*component);
        // Its first activation may have hidden it.
        if (!component->noUpdate_ && TakesPart(*component)) {
            Guard(*component, "Update", [&] { component->Update(); });
        }
    }
}

void Scene::ResumeRoutines() {
    const auto components = StepList();
    for (auto* component : *components) {
        if (component->routines_ && TakesPart(*component)) {
            component->routines_->Tick();
        }
    }
}

void Scene::RemoveDestroyed() {
    // OnDestroyed may call Destroy, which appends to destroyed_. Taking the queue out first keeps
    // this loop's iterators valid and leaves such objects for the next step.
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

// Goes from parent to children. OnDestroyed is called only where OnCreated ran, and destroyed_
// keeps a second visit from calling it again.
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
    return *order_;
}

void Scene::RebuildOrder() {
    // A new list: a walk of the old one (a frame's step that added a component) goes on over it.
    auto previous = order_;
    order_ = std::make_shared<std::vector<Component*>>();
    order_->reserve(previous ? previous->size() : 0);
    displays_.clear();
    shapes2D_.clear();
    shapes3D_.clear();
    Collect(*root_);
    orderStale_ = false;
}

// Lists parents before children and leaves out what is destroyed. Inactive components are listed
// too, so walkers must check them. The casts are made here once per rebuild; a component that is a
// Display is not also listed as a shape.
void Scene::Collect(GameObject& object) {
    for (auto& component : object.components_) {
        if (component->destroyed_) {
            continue;
        }
        const std::size_t index = order_->size();
        order_->push_back(component.get());
        if (dynamic_cast<Display*>(component.get()) != nullptr) {
            displays_.push_back({component.get(), index});
        } else if (dynamic_cast<Shape2D*>(component.get()) != nullptr) {
            shapes2D_.push_back({component.get(), index});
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

void Scene::CollectDrawList() {
    // Must come first: it refills displays_ and shapes2D_ if the tree has changed.
    ComponentsInOrder();
    if (drawList_.collectedAt != structure_) {
        drawList_.Collect(displays_, shapes2D_);
        drawList_.collectedAt = structure_;
        // Zero stands for not yet placed, which relies on generation_ not being 0 when a list is
        // asked for.
        drawList_.displaysPlacedAt = 0;
        drawList_.shapesPlacedAt = 0;
    }
}

const DrawList& Scene::HitList() {
    CollectDrawList();
    if (drawList_.shapesPlacedAt != generation_) {
        drawList_.PlaceShapes();
        drawList_.shapesPlacedAt = generation_;
    }
    return drawList_;
}

const DrawList& Scene::PictureList() {
    CollectDrawList();
    if (drawList_.displaysPlacedAt != generation_) {
        drawList_.PlaceDisplays();
        drawList_.displaysPlacedAt = generation_;
    }
    return drawList_;
}

const DrawList& Scene::CurrentDrawList() {
    HitList();
    return PictureList();
}

std::vector<Shape2D*> Scene::ShapesAt(Vector2 point, std::string_view excludedLayer) {
    return HitList().ShapesAt(point, excludedLayer);
}

Shape2D* Scene::ShapeAt(Vector2 point, std::string_view excludedLayer) {
    const auto same = [&](const ShapeAnswer& answer) {
        return answer.point == point && answer.excluded == excludedLayer;
    };
    // Within a step the first answer for a point and layer stands until the step ends, even if
    // shapes move meanwhile. Outside a step the last answer holds only while generation_ is
    // unchanged.
    if (inFrame_) {
        const auto kept = std::find_if(frameAnswers_.begin(), frameAnswers_.end(), same);
        if (kept != frameAnswers_.end()) {
            return kept->result;
        }
    } else if (lastAnswer_ && lastAnswerGeneration_ == generation_ && same(*lastAnswer_)) {
        return lastAnswer_->result;
    }
    // Placed shapes answer fastest; after things have moved, one pass over them beats placing them.
    CollectDrawList();
    Shape2D* const found = drawList_.shapesPlacedAt == generation_
                               ? drawList_.ShapeAt(point, excludedLayer)
                               : drawList_.TopShapeAt(point, excludedLayer);
    // The layer is copied into a string because the caller's view may not outlive this call.
    ShapeAnswer answer{point, std::string(excludedLayer), found};
    if (inFrame_) {
        frameAnswers_.push_back(answer);
    }
    lastAnswer_ = answer;
    lastAnswerGeneration_ = generation_;
    return answer.result;
}

Scene::RaycastHit Scene::Raycast(const Ray& ray, float maxDistance, std::string_view excludedLayer) {
    ComponentsInOrder();
    RaycastHit nearest;
    for (auto* shape : shapes3D_) {
        if (!Queryable(*shape, excludedLayer)) {
            continue;
        }
        float distance = 0;
        // The strict comparison lets the earlier shape in tree order win a tie: hits at 5, 3 and 3
        // return the second. With no hit, shape stays null.
        if (shape->Intersect(ray, maxDistance, distance) &&
            (nearest.shape == nullptr || distance < nearest.distance)) {
            nearest = {shape, distance};
        }
    }
    return nearest;
}

Ray Scene::ScreenPointToRay(Vector2 screenPoint) const {
    // The direction is the same for every screen point, so these rays run parallel along z.
    return {camera_.ScreenToWorld({screenPoint.x, screenPoint.y, 0}), {0, 0, 1}};
}

void Scene::LogStepError(Component& component, const char* step, const char* what) {
    if (what != nullptr) {
        GetLog().Write("Error in " + component.TypeName() + "." + step + " on " + component.Object().Name() +
                       ": " + what);
    } else {
        GetLog().Write("Unknown error in " + component.TypeName() + "." + step + " on " +
                       component.Object().Name());
    }
}

} // namespace bf
