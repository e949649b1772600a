#include "app/InviteQuestion.h"

namespace bf {

std::string InviteQuestion::Title(const InviteLink& invite) {
    return "Join " + invite.name + "?";
}

std::string InviteQuestion::Text(const InviteLink& invite, Layout layout) {
    const bool dialog = layout == Layout::Dialog;
    const char* const advice =
        dialog ? "Ask the server's operator whether this is their thumbprint\nbefore you join. "
                 "Joining adds the server as a profile\nand plays on it from now on."
               : "Ask the server's operator whether this is their thumbprint before you join. "
                 "Joining adds the server as a profile and plays on it from now on.";
    return "Server: " + invite.name + "\nAddress: " + invite.host + " (game port " +
           std::to_string(invite.gamePort) + ", account port " + std::to_string(invite.accountPort) +
           ")\nCertificate thumbprint:\n" + Grouped(invite.thumbprint, dialog ? 0 : 5) + "\n\n" + advice;
}

std::string InviteQuestion::Grouped(const std::string& thumbprint, int groupsPerLine) {
    std::string out;
    int groups = 0;
    for (std::size_t i = 0; i < thumbprint.size(); i += 4, ++groups) {
        if (groups > 0) {
            out += groupsPerLine > 0 && groups % groupsPerLine == 0 ? "\n" : " ";
        }
        out += thumbprint.substr(i, 4);
    }
    return out;
}

} // namespace bf
