#pragma once

#include "platform/Component.h"
#include "platform/Math.h"

#include <string>

namespace bf {

// Something a renderer draws for its object, at the object's draw order and placement.
class Display : public Component {
public:
    // How a pressable thing answers the pointer: drawn lighter while the pointer is over it and
    // darker while it is held down.
    enum class Highlight { None, Hover, Pressed };

    Colour colour;
    Highlight highlight = Highlight::None;

    // The colour as drawn: the colour with the highlight applied (alpha unchanged).
    Colour DrawnColour() const;

    // The size of the rectangle the display covers in its object's local plane, centred on the
    // object: what is drawn, clipped and culled.
    virtual Vector2 Extent() const = 0;
};

// A sized image, centred on its object; without an image name it is drawn as a plain shape.
class ImageDisplay : public Display {
public:
    enum class Shape { Rectangle, Ellipse };

    ImageDisplay() = default;
    ImageDisplay(Vector2 size, Colour colour_, std::string image_ = {})
        : image(std::move(image_)), size_(size) {
        colour = colour_;
    }

    std::string image;
    Shape shape = Shape::Rectangle;

    Vector2 Size() const { return size_; }
    void SetSize(Vector2 size) { size_ = size; }

    Vector2 Extent() const override { return size_; }

private:
    Vector2 size_{1, 1};
};

// A text element: the text, its size and the width it wraps into (0: one line). The laid-out lines
// stand in a box centred on the object, as wide as the wrap width (or the widest line) and as high
// as the lines; the alignment places each line inside that box.
class TextDisplay : public Display {
public:
    enum class Align { Left, Center, Right };

    TextDisplay() = default;
    explicit TextDisplay(std::string text_, float fontSize_ = 0.5f, float wrapWidth_ = 0)
        : text(std::move(text_)), fontSize(fontSize_), wrapWidth(wrapWidth_) {}

    std::string text;
    float fontSize = 0.5f;
    float wrapWidth = 0;
    Align align = Align::Center;

    void SetText(std::string value) { text = std::move(value); }
    const std::string& Text() const { return text; }

    // Height of the text laid out in its wrap width, by the platform's text metrics.
    float LaidOutHeight() const;

    // The box of the laid-out lines.
    Vector2 Extent() const override;
};

// A layout element: a height and a position inside its parent's layout, placed on its object.
class LayoutElement : public Component {
public:
    float Height() const { return height_; }
    void SetHeight(float height) { height_ = height; }

    // Position inside the parent: the object's local x and y.
    Vector2 Position() const;
    void SetPosition(Vector2 position);

private:
    float height_ = 0;
};

// A scrolling view over a content object that grows upward from its lower edge, with a normalized
// position: 0 shows the content's bottom, 1 its top. When the content's height changes, the next
// frame places it again at the same normalized position.
//
// The viewport is a rectangle of the view's object: from its origin up by the viewport height,
// centred across by the viewport width. Everything below the view's object is cut to it: what lies
// outside is neither drawn nor reached by a touch. The mouse wheel turned over the viewport scrolls
// the content a quarter of the view per notch.
class ScrollView : public Component {
public:
    GameObject* content = nullptr;
    float viewportHeight = 1;
    // 0: no cut across, only above and below.
    float viewportWidth = 0;

    // The viewport in the view object's plane.
    Rect Viewport() const;
    // The viewport as placed in the scene (the rectangle around it, when the view is turned).
    Rect ViewportInScene() const;

    Vector2 NormalizedPosition() const { return normalized_; }
    void SetNormalizedPosition(Vector2 position);
    float VerticalNormalizedPosition() const { return normalized_.y; }
    void SetVerticalNormalizedPosition(float y) { SetNormalizedPosition({normalized_.x, y}); }

protected:
    // Keeps the normalized position when the content has grown or shrunk since it was placed.
    void Update() override;

private:
    float ContentHeight() const;
    void PlaceContent();
    void ScrollWithWheel();
    Vector2 normalized_{0, 1};
    float placedHeight_ = -1;
    // The viewport size the scene was last told of.
    Vector2 cutViewport_{-1, -1};
};

} // namespace bf
