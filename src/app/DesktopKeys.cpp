#include "app/DesktopKeys.h"

#include "ui/NavigationMain.h"

namespace bf::DesktopKeys {

void Handle(const KeyEvent& key) {
    // A held key repeats; one press goes back one screen.
    if (key.down && !key.repeat && key.key == Key::Escape) {
        NavigationMain::Back();
    }
}

} // namespace bf::DesktopKeys
