/*
 * Takes over the Android marker's position on creation; without Android or a marker the object
 * stays put.
 */
#include "layout/MobileOSPositionAdjuster.h"

#include "platform/DeviceInfo.h"
#include "platform/GameObject.h"
#include "platform/Platform.h"

namespace bf {

void MobileOSPositionAdjuster::OnCreated() {
    if (GetPlatform().device.isAndroid && androidPosition != nullptr) {
        Object().SetPosition(androidPosition->Position());
    }
}

} // namespace bf
