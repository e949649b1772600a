/*
 * Destroys its object on first activation if the device is Android; otherwise does nothing.
 */
#include "layout/IosInclude.h"

#include "platform/DeviceInfo.h"
#include "platform/Platform.h"
#include "platform/Scene.h"

namespace bf {

void IosInclude::OnFirstActivation() {
    if (GetPlatform().device.isAndroid) {
        GetScene().Destroy(Object());
    }
}

} // namespace bf
