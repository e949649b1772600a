#pragma once

#include "platform/Component.h"
#include "ui/NavHistoryItem.h"

#include <string>
#include <vector>

namespace bf {

class GameObject;
class NavigationHeader;

// Switches between the screen sections of the scene, shows or hides the header bar with its title,
// and keeps the history of visited sections for the back action. The history and the instance are
// process-wide: there is one navigation in the whole client.
class NavigationMain : public Component {
public:
    // The sections visited, the current one at the back (top of the stack).
    static std::vector<NavHistoryItem> History;
    // The navigation component of the running scene, or null when there is none.
    static NavigationMain* Instance;

    // The header bar; set up by the scene.
    NavigationHeader* Header = nullptr;

    // Goes to newSection and records it; the first call also records oldSection below it.
    static void NavigateTo(GameObject& newSection, GameObject& oldSection, bool showHeader,
                           std::string headerTitle);

    // Forgets the history and goes to newSection, which becomes its root: nothing leads back from it
    // (signing out starts over this way).
    static void StartAt(GameObject& newSection, GameObject& oldSection, bool showHeader,
                        std::string headerTitle);

    // Goes back to newSection where the history holds it, dropping every entry above its latest one
    // (leaving a match drops the match and "match found" screens); records it like NavigateTo when
    // the history does not hold it.
    static void ReturnTo(GameObject& newSection, GameObject& oldSection, bool showHeader,
                         std::string headerTitle);

    // Hides oldSection, shows newSection and sets the header, leaving the history alone.
    static void NavigateToEx(GameObject& newSection, GameObject& oldSection, bool showHeader,
                             const std::string& headerTitle);

    // Returns to the entry below the top of the history; with fewer than two entries only logs.
    static void Back();

    // Empties the history and forgets the instance, so that each test starts as a fresh process.
    static void ResetForTests();

protected:
    void OnCreated() override;
    void OnFirstActivation() override;
    // Forgets this instance; when the whole scene goes, also the history entries of its sections.
    void OnDestroyed() override;
};

} // namespace bf
