#pragma once

namespace bf {

// Where the avatar selection screen's continue button leads.
enum class OnSelectGoto { StartSinglePlayer = 0, StartMultiPlayer = 1, GotoSettings = 2 };

} // namespace bf
