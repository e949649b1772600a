#pragma once

#include <string>

namespace bf {

class GameObject;

// One entry of the navigation history: a section that was shown, with the header state shown with it.
struct NavHistoryItem {
    // An empty entry: no section, no header, empty title.
    NavHistoryItem() = default;

    // An entry for a section shown with or without the header and with this title.
    NavHistoryItem(GameObject* sectionElement, bool header, std::string headerTitle)
        : SectionObject(sectionElement), HasHeader(header), HeaderTitle(std::move(headerTitle)) {}

    GameObject* SectionObject = nullptr;
    bool HasHeader = false;
    std::string HeaderTitle;
};

} // namespace bf
