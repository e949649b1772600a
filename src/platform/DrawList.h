#pragma once

#include "platform/Math.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace bf {

class Component;
class Display;
class GameObject;
class ScrollView;
class Shape2D;

// Where an item stands in the picture. Lower draw orders are drawn first; among equal orders the
// farther item (larger z: the camera looks along +z) is drawn first; among those, the earlier in
// scene order. What is drawn last is on top, and the hit tests find it first.
struct DrawKey {
    int order = 0;
    float depth = 0;
    std::size_t sceneIndex = 0;
};

// Whether a is drawn before b (so b covers a where they overlap). This is the one ordering rule of
// the picture: the draw list and the shape queries both sort by it.
bool DrawnBefore(const DrawKey& a, const DrawKey& b);

// What the scene looks like and what a touch can reach, in one list built from the scene: the
// displays to draw and the 2D hit shapes, each sorted back to front by DrawnBefore, each with its
// placement and the rectangle its scroll views cut it to. A renderer draws Displays() in order; the
// scene's shape queries walk Shapes() from the front, so the thing a touch reaches is always the
// thing seen on top at that point.
class DrawList {
public:
    struct Item {
        // The display to draw, or the hit shape; the other is null. Their contents (text, colour,
        // image, size) are read when drawn, so they need not be copied here.
        const Display* display = nullptr;
        Shape2D* shape = nullptr;
        DrawKey key;
        // The object's placement in the scene.
        Affine placement;
        // The scene rectangle the item is cut to, when it lies inside a scroll view.
        std::optional<Rect> clip;
    };

    // A component of the scene with its position in scene order.
    struct Entry {
        Component* component;
        std::size_t sceneIndex;
    };

    // Takes the displays and shapes of the scene, each given in scene order, keeping those that
    // take part in the frame, and notes the scroll views above each. Needed again whenever
    // components are added or removed, or objects or components are shown or hidden.
    void Collect(const std::vector<Entry>& displays, const std::vector<Entry>& shapes);

    // Places the collected displays as the objects stand now (placement, draw order, depth,
    // scroll-view cut), sorts them back to front and leaves out those their scroll views cut away
    // entirely. The order found last time is tried first, so a frame in which things only move costs
    // one pass.
    void PlaceDisplays();
    // The same for the hit shapes (a query needs only these).
    void PlaceShapes();

    // Displays back to front: the order to draw them in.
    const std::vector<Item>& Displays() const { return displays_; }

    // Hit shapes back to front.
    const std::vector<Item>& Shapes() const { return shapes_; }

    // The top-most hit shape at a scene point, leaving out one layer (empty: none).
    Shape2D* ShapeAt(Vector2 point, std::string_view excludedLayer = {}) const;

    // The same answer as ShapeAt for the objects as they stand now, found in one pass over the
    // collected shapes without placing them: for a question asked after things have moved.
    Shape2D* TopShapeAt(Vector2 point, std::string_view excludedLayer = {});

    // Every hit shape at a scene point, top-most first, leaving out one layer.
    std::vector<Shape2D*> ShapesAt(Vector2 point, std::string_view excludedLayer = {}) const;

    // The axis-aligned scene rectangle around a display item's extent as placed (before clipping).
    static Rect Bounds(const Item& item);

    // The scene's change counts the list was collected and placed at (the scene keeps them).
    std::uint64_t collectedAt = 0;
    std::uint64_t displaysPlacedAt = 0;
    std::uint64_t shapesPlacedAt = 0;

private:
    // A collected display or shape: its component, position in scene order and the innermost
    // scroll view above it (an index into views_, -1 for none).
    struct Candidate {
        Component* component;
        std::size_t sceneIndex;
        int view;
    };
    // A scroll view above some candidates, with the scroll view around it (-1 for none).
    struct View {
        const ScrollView* view;
        int outer;
    };

    static DrawKey KeyOf(const Candidate& candidate);
    static Rect BoundsOf(const Display& display, const Affine& placement);
    static bool Reaches(const Item& item, Vector2 point, std::string_view excludedLayer);
    std::vector<Candidate> CandidatesOf(const std::vector<Entry>& entries,
                                        std::unordered_map<const GameObject*, int>& viewOfParent);
    int ViewAbove(const GameObject& object, std::unordered_map<const GameObject*, int>& viewOfParent);
    void CutViews();
    void PlaceCandidates(std::vector<Candidate>& candidates, std::vector<Item>& items, bool displays);

    std::vector<Candidate> displayCandidates_;
    std::vector<Candidate> shapeCandidates_;
    std::vector<View> views_;
    // Scratch of Place: each view's cut, each candidate's key.
    std::vector<std::optional<Rect>> viewClips_;
    std::vector<DrawKey> keys_;
    std::vector<Item> displays_;
    std::vector<Item> shapes_;
};

} // namespace bf
