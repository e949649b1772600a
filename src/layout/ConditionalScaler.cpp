/*
 * Checks the main camera's aspect once on creation, applies the scale if it qualifies, and logs
 * the aspect either way.
 */
#include "layout/ConditionalScaler.h"

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"

#include <sstream>

namespace bf {

void ConditionalScaler::OnCreated() {
    const float aspect = GetScene().MainCamera().Aspect();
    const bool lower = Type == AspectType::OnAspectLowerThan && aspect < AspectVaue;
    const bool greater = Type == AspectType::OnAspectGreaterThan && aspect > AspectVaue;
    if (lower || greater) {
        // Replaces the object's own scale on all axes instead of multiplying it.
        Object().SetLocalScale({Scale, Scale, Scale});
    }
    std::ostringstream line;
    line << "aspect " << aspect;
    GetLog().Write(line.str());
}

} // namespace bf
