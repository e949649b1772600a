#pragma once

#include "common/InviteLink.h"

#include <string>

namespace bf {

// What a player is asked before joining the server of an invite link: its name, address and
// certificate thumbprint, and what joining does. The command line's dialog and the start screen's
// box ask the same question, each laid out for where it is shown.
class InviteQuestion {
public:
    enum class Layout {
        // A desktop dialog: lines broken by hand, the thumbprint on one line.
        Dialog,
        // A box of the scene, whose text wraps by itself: the thumbprint in two lines of five groups.
        Box,
    };

    // "Join NAME?"
    static std::string Title(const InviteLink& invite);

    // The question's text.
    static std::string Text(const InviteLink& invite, Layout layout);

    // The thumbprint in groups of four digits, easier to read out and compare, with a line break
    // after every groupsPerLine groups (none when 0).
    static std::string Grouped(const std::string& thumbprint, int groupsPerLine = 0);
};

} // namespace bf
