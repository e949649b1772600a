/*
 * Moves the client between screen sections by deactivating one object and activating another,
 * while a process-wide stack records the visits. NavigateTo, StartAt and ReturnTo first bring the
 * history to its new state and then leave the visible switch to NavigateToEx; Back pops the stack
 * and uses the same switch. The history holds plain pointers to sections it does not own, so
 * OnDestroyed drops a scene's entries when that scene goes.
 */
#include "ui/NavigationMain.h"

#include "platform/Displays.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/Translation.h"
#include "ui/NavigationHeader.h"

#include <algorithm>

namespace bf {

std::vector<NavHistoryItem> NavigationMain::History;
NavigationMain* NavigationMain::Instance = nullptr;

void NavigationMain::NavigateTo(GameObject& newSection, GameObject& oldSection, bool showHeader,
                                std::string headerTitle) {
    // The first navigation also records where it came from, so that Back has somewhere to lead:
    // going from A to B on an empty history leaves A, B.
    if (History.empty()) {
        History.emplace_back(&oldSection, false, "");
    }
    History.emplace_back(&newSection, showHeader, headerTitle);
    NavigateToEx(newSection, oldSection, showHeader, headerTitle);
}

void NavigationMain::StartAt(GameObject& newSection, GameObject& oldSection, bool showHeader,
                             std::string headerTitle) {
    History.clear();
    History.emplace_back(&newSection, showHeader, headerTitle);
    NavigateToEx(newSection, oldSection, showHeader, headerTitle);
}

void NavigationMain::ReturnTo(GameObject& newSection, GameObject& oldSection, bool showHeader,
                              std::string headerTitle) {
    const auto kept = std::find_if(History.rbegin(), History.rend(), [&](const NavHistoryItem& item) {
        return item.SectionObject == &newSection;
    });
    if (kept == History.rend()) {
        NavigateTo(newSection, oldSection, showHeader, std::move(headerTitle));
        return;
    }
    // The base() of a reverse iterator points one past the entry found, so that entry survives and
    // those above it go: returning to B in A, B, C, B, D leaves A, B, C, B.
    History.erase(kept.base(), History.end());
    History.back() = NavHistoryItem(&newSection, showHeader, headerTitle);
    NavigateToEx(newSection, oldSection, showHeader, headerTitle);
}

void NavigationMain::NavigateToEx(GameObject& newSection, GameObject& oldSection, bool showHeader,
                                  const std::string& headerTitle) {
    // Hiding comes first, so a section passed as both old and new ends up shown.
    oldSection.SetActive(false);
    newSection.SetActive(true);
    NavigationHeader* header = Instance != nullptr ? Instance->Header : nullptr;
    if (header == nullptr) {
        return;
    }
    header->Object().SetActive(showHeader);
    if (header->TextField != nullptr) {
        // Callers name the title in English; the header shows it in the player's language.
        header->TextField->SetText(Tr(headerTitle.c_str()));
    }
}

void NavigationMain::Back() {
    // The log is the scene's; without a navigation component the sections still know their scene.
    Log* log = nullptr;
    if (Instance != nullptr) {
        log = &Instance->GetLog();
    } else if (!History.empty() && History.back().SectionObject != nullptr) {
        log = &History.back().SectionObject->GetScene().GetLog();
    }
    if (log != nullptr) {
        log->Write("History.count" + std::to_string(History.size()));
    }
    // The root is not popped, since nothing below it could be shown instead.
    if (History.size() < 2) {
        return;
    }
    // A copy, because pop_back destroys the entry it is taken from.
    const NavHistoryItem left = History.back();
    History.pop_back();
    const NavHistoryItem& top = History.back();
    if (top.SectionObject == nullptr || left.SectionObject == nullptr) {
        return; // an entry made empty has no section to switch
    }
    NavigateToEx(*top.SectionObject, *left.SectionObject, top.HasHeader, top.HeaderTitle);
}

void NavigationMain::ResetForTests() {
    History.clear();
    Instance = nullptr;
}

void NavigationMain::OnCreated() {
    Instance = this;
}

void NavigationMain::OnFirstActivation() {
    Instance = this;
}

void NavigationMain::OnDestroyed() {
    // Another component may have registered itself since, and its pointer must stay.
    if (Instance == this) {
        Instance = nullptr;
    }
    // Destroyed on its own, the navigation leaves the sections alive; when the whole scene goes, its
    // sections go with it and the history must not point at them.
    if (Object().IsDestroyed()) {
        return;
    }
    Scene* scene = &GetScene();
    std::erase_if(History, [scene](const NavHistoryItem& item) {
        return item.SectionObject != nullptr && &item.SectionObject->GetScene() == scene;
    });
}

} // namespace bf
