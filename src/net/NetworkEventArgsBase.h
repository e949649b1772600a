#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace bf {

// One line received from the game server, cut into its command word and its arguments.
struct NetworkEventArgsBase {
    // The fields after the first, in order; empty fields stand where two spaces meet or the line
    // ends in a space. Empty for a line without a space.
    std::vector<std::string> arguments;
    // Everything after the first space; the whole line when it has no space.
    std::string argsString;
    // The text before the first space; the whole line when it has no space.
    std::string Command;

    // Cuts a line (without terminator) at every space character.
    static NetworkEventArgsBase FromLine(std::string_view line);

    // Cuts a line into this record, reusing the storage it already holds.
    void Assign(std::string_view line);

    bool operator==(const NetworkEventArgsBase&) const = default;
};

} // namespace bf
