#pragma once

#include <filesystem>

namespace bf {

// The directory of this program's files in the user's configuration: $XDG_CONFIG_HOME/brinefleet,
// or ~/.config/brinefleet when that is unset or relative (the home directory from $HOME, else from
// the password database; "." when neither knows one).
std::filesystem::path UserConfigDirectory();

// The directory of this program's state that is not configuration (its log): $XDG_STATE_HOME/brinefleet,
// or ~/.local/state/brinefleet, by the same rules.
std::filesystem::path UserStateDirectory();

} // namespace bf
