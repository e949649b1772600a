#pragma once

#include "platform/Component.h"

namespace bf {

// Marks an object that exists only for iOS: when first activated on Android, the object is removed
// from the scene.
class IosInclude : public Component {
protected:
    void OnFirstActivation() override;
};

} // namespace bf
