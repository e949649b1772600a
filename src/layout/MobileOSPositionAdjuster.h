#pragma once

#include "platform/Component.h"

namespace bf {

class GameObject;

// When created on Android, moves its object to the position of the Android marker, if one is set.
class MobileOSPositionAdjuster : public Component {
public:
    // Marker for the iOS build; this build does not use it.
    GameObject* iosPosition = nullptr;
    // Marker whose position the object takes on Android.
    GameObject* androidPosition = nullptr;

protected:
    void OnCreated() override;
};

} // namespace bf
