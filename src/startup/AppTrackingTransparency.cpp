/*
 * Asks the user nothing and reports an empty advertising identifier.
 */
#include "startup/AppTrackingTransparency.h"

namespace bf {

void AppTrackingTransparency::RequestPermission() {}

std::string AppTrackingTransparency::GetIDFA() const {
    return {};
}

} // namespace bf
