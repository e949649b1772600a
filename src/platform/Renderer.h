#pragma once

namespace bf {

class Camera;
class DrawList;

// Draws the scene's picture. The scene hands its renderer the frame's draw list once per frame, as
// the last step of the frame; a renderer draws the list's displays in the order given (back to
// front), mapping scene placements to the screen through the camera and cutting each item to its
// clip rectangle. Texts, images and colours are read from the displays as they are at that moment.
// The list's hit shapes are not for drawing and may not be up to date here.
class Renderer {
public:
    virtual ~Renderer() = default;

    // Draws one frame.
    virtual void Draw(const DrawList& list, const Camera& camera) = 0;
};

} // namespace bf
