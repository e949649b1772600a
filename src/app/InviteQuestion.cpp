/*
 * Builds the wording of the join question from an invite's fields. Text picks line breaks and
 * thumbprint grouping by layout, and Grouped does the splitting.
 */
#include "app/InviteQuestion.h"

#include "platform/Translation.h"

namespace bf {

std::string InviteQuestion::Title(const InviteLink& invite) {
    return Fill(Tr("Join {name}?"), {{"name", invite.name}});
}

std::string InviteQuestion::Text(const InviteLink& invite, Layout layout) {
    const bool dialog = layout == Layout::Dialog;
    const char* const advice =
        dialog ? Tr("Ask the server's operator whether this is their thumbprint\nbefore you join. "
                    "Joining adds the server as a profile\nand plays on it from now on.")
               : Tr("Ask the server's operator whether this is their thumbprint before you join. "
                    "Joining adds the server as a profile and plays on it from now on.");
    // Zero groups per line keeps the dialog's thumbprint unbroken; five breaks it for the box.
    return Fill(Tr("Server: {name}\nAddress: {host} (game port {game}, account port {account})\n"
                   "Certificate thumbprint:\n{thumbprint}\n\n{advice}"),
                {{"name", invite.name},
                 {"host", invite.host},
                 {"game", std::to_string(invite.gamePort)},
                 {"account", std::to_string(invite.accountPort)},
                 {"thumbprint", Grouped(invite.thumbprint, dialog ? 0 : 5)},
                 {"advice", advice}});
}

std::string InviteQuestion::Grouped(const std::string& thumbprint, int groupsPerLine) {
    std::string out;
    int groups = 0;
    // Steps four characters at a time; a shorter tail becomes its own group, so "abcdef" gives
    // "abcd ef", and an empty thumbprint gives an empty string.
    for (std::size_t i = 0; i < thumbprint.size(); i += 4, ++groups) {
        if (groups > 0) {
            // The separator goes before a group, never after the last. With five per line, groups
            // 1 to 4 follow a space and group 5, the sixth, follows a line break.
            out += groupsPerLine > 0 && groups % groupsPerLine == 0 ? "\n" : " ";
        }
        out += thumbprint.substr(i, 4);
    }
    return out;
}

} // namespace bf
