#pragma once

#include "platform/Component.h"

namespace bf {

class AppTrackingTransparency;

// Starts the advertising SDK once, when first activated. The client shows no advertisements, so
// the outcome is not looked at.
class AdsInitializer : public Component {
public:
    // The consent component placed beside this one; not used here.
    AppTrackingTransparency* appTrackingTransparency = nullptr;

protected:
    void OnFirstActivation() override;
};

} // namespace bf
