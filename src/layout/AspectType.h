#pragma once

namespace bf {

// Which side of its threshold aspect makes a ConditionalScaler act.
enum class AspectType : int {
    OnAspectGreaterThan = 0,
    OnAspectLowerThan = 1,
};

} // namespace bf
