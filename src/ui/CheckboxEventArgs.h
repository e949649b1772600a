#pragma once

namespace bf {

// What a checkbox reports after a toggle.
struct CheckboxEventArgs {
    // The state after the toggle.
    bool IsChecked = false;
};

} // namespace bf
