#include "match/UpdateRequired.h"

#include "platform/GameObject.h"
#include "platform/Platform.h"
#include "platform/UrlOpener.h"

namespace bf {

UpdateRequired::UpdateRequired() {
    OnMessage("onUpdateClicked", [this] { onUpdateClicked(); });
}

void UpdateRequired::Show(const std::string& url) {
    updateUrl = url;
    Object().SetActive(true);
}

void UpdateRequired::onUpdateClicked() {
    // The address came from a server: the opener refuses anything but http and https, and logs it.
    GetPlatform().urlOpener.Open(updateUrl);
}

} // namespace bf
