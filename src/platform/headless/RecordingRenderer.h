#pragma once

#include "platform/DrawList.h"
#include "platform/Renderer.h"

#include <string>
#include <vector>

namespace bf {

class AssetCatalogue;
class Display;

// A renderer that draws nothing and keeps what the last frame would have drawn, so tests can see
// what a player would see. Given a catalogue, it looks up every image drawn, as a real renderer does,
// and keeps the names that would be drawn as placeholders.
class RecordingRenderer : public Renderer {
public:
    void Draw(const DrawList& list, const Camera& camera) override;

    // Images are looked up in this catalogue from now on (null: not at all).
    void SetCatalogue(AssetCatalogue* catalogue) { catalogue_ = catalogue; }

    // The images of the last frame that had no file and were drawn as placeholders, in drawing order.
    const std::vector<std::string>& PlaceholderImages() const { return placeholders_; }

    // The displays of the last frame, back to front, with their placement and clip.
    const std::vector<DrawList::Item>& LastFrame() const { return lastFrame_; }

    // The names of the objects whose displays the last frame drew, back to front.
    std::vector<std::string> DrawnNames() const;

    // The last frame's first item drawn for the object with this name, or null.
    const DrawList::Item* ItemOf(const std::string& objectName) const;

    // Whether the last frame drew a display of the object with this name.
    bool Drew(const std::string& objectName) const;

    // The display drawn last (on top) whose drawn area contains a scene point, or null.
    const Display* TopDisplayAt(Vector2 point) const;

    // How many frames were drawn.
    int FrameCount() const { return frames_; }

private:
    std::vector<DrawList::Item> lastFrame_;
    std::vector<std::string> placeholders_;
    AssetCatalogue* catalogue_ = nullptr;
    int frames_ = 0;
};

} // namespace bf
