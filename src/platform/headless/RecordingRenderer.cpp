/*
 * Copies the draw list of each frame and answers questions about it afterwards. Draw replaces the
 * previous frame's items and placeholder names, and the queries search that copy by object name or
 * by point. The copied items still point at their displays, so query them while those displays
 * exist.
 */
#include "platform/headless/RecordingRenderer.h"

#include "platform/AssetCatalogue.h"
#include "platform/Displays.h"
#include "platform/GameObject.h"

namespace bf {

void RecordingRenderer::Draw(const DrawList& list, const Camera&) {
    lastFrame_ = list.Displays();
    ++frames_;
    placeholders_.clear();
    if (catalogue_ == nullptr) {
        return;
    }
    for (const auto& item : lastFrame_) {
        const auto* image = dynamic_cast<const ImageDisplay*>(item.display);
        // An image with an empty name is not looked up; a name without a file is listed once per
        // item that draws it.
        if (image != nullptr && !image->image.empty() && catalogue_->ImageFile(image->image).empty()) {
            placeholders_.push_back(image->image);
        }
    }
}

std::vector<std::string> RecordingRenderer::DrawnNames() const {
    std::vector<std::string> names;
    for (const auto& item : lastFrame_) {
        names.push_back(item.display->Object().Name());
    }
    return names;
}

const DrawList::Item* RecordingRenderer::ItemOf(const std::string& objectName) const {
    for (const auto& item : lastFrame_) {
        if (item.display->Object().Name() == objectName) {
            return &item;
        }
    }
    return nullptr;
}

bool RecordingRenderer::Drew(const std::string& objectName) const {
    return ItemOf(objectName) != nullptr;
}

const Display* RecordingRenderer::TopDisplayAt(Vector2 point) const {
    // Walks backwards because later items cover earlier ones. An item whose clip leaves the point
    // out is passed over, so one beneath it can answer.
    for (auto it = lastFrame_.rbegin(); it != lastFrame_.rend(); ++it) {
        if (DrawList::Bounds(*it).Contains(point) && (!it->clip || it->clip->Contains(point))) {
            return it->display;
        }
    }
    return nullptr;
}

} // namespace bf
