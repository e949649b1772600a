#pragma once

#include <filesystem>

namespace bf {

// The directory of this program's files in the user's configuration: $XDG_CONFIG_HOME/brinefleet,
// or ~/.config/brinefleet when that is unset or relative (the home directory from $HOME, else from
// the password database; "." when neither knows one).
std::filesystem::path UserConfigDirectory();

} // namespace bf
