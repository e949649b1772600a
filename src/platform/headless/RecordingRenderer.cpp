#include "platform/headless/RecordingRenderer.h"

#include "platform/Displays.h"
#include "platform/GameObject.h"

namespace bf {

void RecordingRenderer::Draw(const DrawList& list, const Camera&) {
    lastFrame_ = list.Displays();
    ++frames_;
}

std::vector<std::string> RecordingRenderer::DrawnNames() const {
    std::vector<std::string> names;
    for (const auto& item : lastFrame_) {
        names.push_back(item.display->Object().Name());
    }
    return names;
}

bool RecordingRenderer::Drew(const std::string& objectName) const {
    for (const auto& item : lastFrame_) {
        if (item.display->Object().Name() == objectName) {
            return true;
        }
    }
    return false;
}

const Display* RecordingRenderer::TopDisplayAt(Vector2 point) const {
    for (auto it = lastFrame_.rbegin(); it != lastFrame_.rend(); ++it) {
        if (DrawList::Bounds(*it).Contains(point) && (!it->clip || it->clip->Contains(point))) {
            return it->display;
        }
    }
    return nullptr;
}

} // namespace bf
