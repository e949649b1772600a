#pragma once

#include "platform/Camera.h"
#include "platform/DrawList.h"
#include "platform/FrameClock.h"
#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/Shape.h"
#include "platform/Tweener.h"

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bf {

struct Platform;
class Renderer;

// A recipe that builds a copy of a template under a parent and returns its top object.
using Prefab = std::function<GameObject&(GameObject& parent)>;

// The scene: every object below one root, the main camera, the frame clock, the value animations,
// and the frame loop that drives the components.
//
// One frame, in this order: the clock advances; input of the frame is taken; components added or
// shown since the last frame are created, shown and started; fixed-rate steps run as they are due;
// every active component's Update runs; routines are resumed; animations advance; objects destroyed
// during the frame are removed; the draw list is brought up to date and handed to the renderer, if
// one is set. Components are visited in scene order: depth first, parents before children, each
// object's components in the order they were added.
//
// What is drawn and what is touched follow one rule: the draw list (DrawList.h) orders the displays
// and the hit shapes alike, and the shape queries walk that list.
class Scene {
public:
    explicit Scene(Platform& platform);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Interval of the fixed-rate steps, in seconds.
    static constexpr double FixedInterval = 0.02;

    Platform& GetPlatform() const { return platform_; }
    Log& GetLog() const;
    const FrameClock& Clock() const { return clock_; }
    Input& GetInput() { return input_; }
    Camera& MainCamera() { return camera_; }
    const Camera& MainCamera() const { return camera_; }
    Tweener& Tweens() { return tweens_; }

    // The invisible top of the hierarchy; objects made with CreateObject hang below it.
    GameObject& Root() { return *root_; }

    // Creates an object at the top level of the scene.
    GameObject& CreateObject(std::string name) { return root_->CreateChild(std::move(name)); }

    // The first object with this name anywhere in the scene (depth first; inactive ones included).
    GameObject* Find(std::string_view name) const;

    // The first active object with this name.
    GameObject* FindActive(std::string_view name) const;

    // Builds a copy of a template under a parent and runs its components' first steps at once.
    GameObject& Instantiate(const Prefab& prefab, GameObject& parent);

    // Hides the object and removes it (with everything below it) at the end of the frame.
    void Destroy(GameObject& object);

    // Runs the first steps of components that are due; the frame loop does this every frame, and
    // code that built objects outside a frame may call it to start them at once.
    void Flush();

    // Runs one frame of the given duration with the input of that frame.
    void Step(double seconds, const InputFrame& input = {});

    // The renderer that draws each frame (null: none, the frame ends without drawing). It must
    // outlive the scene or be unset first.
    void SetRenderer(Renderer* renderer) { renderer_ = renderer; }

    // The draw list of the scene as it stands now; it is built again only when something was
    // placed, shown, hidden, reordered or reshaped since.
    const DrawList& CurrentDrawList();

    // The top-most 2D hit shape at a scene point, leaving out one layer (empty: none): the shape
    // drawn last at that point by the draw list's order (highest draw order; among equals, nearest
    // the camera; among those, later in scene order). Shapes of inactive objects, disabled shapes
    // and points outside a shape's scroll viewport are not found.
    //
    // Inside a frame, a point is answered once: every later question about the same point and
    // layer in that frame gets the same answer, so all the buttons asking about one touch agree
    // even while objects move during the frame, and the cost does not grow with buttons times
    // shapes. Outside a frame the answer follows every change at once.
    Shape2D* ShapeAt(Vector2 point, std::string_view excludedLayer = {});

    // Every active 2D hit shape at a point, top-most first.
    std::vector<Shape2D*> ShapesAt(Vector2 point, std::string_view excludedLayer = {});

    struct RaycastHit {
        BoxShape3D* shape = nullptr;
        float distance = 0;
    };

    // The nearest active 3D hit shape struck by a ray within a distance, leaving out one layer.
    RaycastHit Raycast(const Ray& ray, float maxDistance, std::string_view excludedLayer = {});

    // The ray through a screen pixel from the main camera (orthographic: straight along +z).
    Ray ScreenPointToRay(Vector2 screenPoint) const;

    // Every active component in scene order (for the renderer and tests).
    const std::vector<Component*>& ComponentsInOrder();

    // Runs a step of a component, logging an error thrown by it instead of letting it end the frame.
    template <typename Action> void Guard(Component& component, const char* step, Action&& action) {
        try {
            action();
        } catch (const std::exception& error) {
            LogStepError(component, step, error.what());
        } catch (...) {
            LogStepError(component, step, nullptr);
        }
    }

    // Called by objects when their placement, activity or shapes change.
    void MarkQueriesStale() { ++generation_; }
    // Called when objects or components are shown or hidden: the draw list is collected again.
    void MarkActivityStale() {
        ++structure_;
        ++generation_;
    }
    void MarkOrderStale() {
        orderStale_ = true;
        ++structure_;
        ++generation_;
    }
    void MarkLifecycleDue() { lifecycleDue_ = true; }

    // Lifecycle transitions, called by objects when they are shown or hidden.
    void ShowComponent(Component& component);
    void HideComponent(Component& component);

    // Whether the scene has started (its first Flush or frame has run).
    bool Started() const { return started_; }

private:
    // Logs an error a step threw (null: not a std::exception).
    void LogStepError(Component& component, const char* step, const char* what);
    // The components in scene order as they stand now, held so that a step adding or removing
    // components (which builds a new order) does not change the list being walked.
    std::shared_ptr<const std::vector<Component*>> StepList();
    static bool TakesPart(const Component& component);
    // Runs OnFirstActivation once, for a shown component that takes part in the frame.
    void StartComponent(Component& component);
    void RebuildOrder();
    void Collect(GameObject& object);
    void FixedSteps();
    void UpdateComponents();
    void Draw();
    void CollectDrawList();
    // The draw list with its hit shapes, or its displays, placed as things stand now (the other
    // half may lag behind).
    const DrawList& HitList();
    const DrawList& PictureList();
    void ResumeRoutines();
    void RemoveDestroyed();
    void DestroyComponents(GameObject& object);

    Platform& platform_;
    FrameClock clock_;
    Input input_;
    Camera camera_;
    Tweener tweens_;
    std::unique_ptr<GameObject> root_;
    // Every component in scene order; a change builds a new list, so walks of the old one go on.
    std::shared_ptr<std::vector<Component*>> order_;
    std::vector<DrawList::Entry> displays_;
    std::vector<DrawList::Entry> shapes2D_;
    std::vector<BoxShape3D*> shapes3D_;
    std::vector<GameObject*> destroyed_;
    bool orderStale_ = true;
    bool lifecycleDue_ = true;
    bool started_ = false;
    // Counts every change that queries and drawing see; structure_ only those that add, remove,
    // show or hide something (placements, orders and shapes change without it).
    std::uint64_t generation_ = 1;
    std::uint64_t structure_ = 1;
    std::int64_t fixedAccumulator_ = 0;
    Renderer* renderer_ = nullptr;
    DrawList drawList_;

    // Answers of ShapeAt in the running frame (kept for the frame) or, outside frames, the last one
    // (kept while nothing changes).
    struct ShapeAnswer {
        Vector2 point;
        std::string excluded;
        Shape2D* result = nullptr;
    };
    bool inFrame_ = false;
    std::vector<ShapeAnswer> frameAnswers_;
    std::optional<ShapeAnswer> lastAnswer_;
    std::uint64_t lastAnswerGeneration_ = 0;
};

} // namespace bf
