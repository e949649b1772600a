#pragma once

#include "common/ProtocolFields.h"

#include <string>
#include <string_view>
#include <vector>

namespace bf {

// One line received from the game server, cut into its command word and its arguments.
//
// The reader thread makes one record per line and most handlers look at the command and perhaps
// the argument text only, so the fields are cut only when `arguments` is first read, and the
// reader's record views the received bytes instead of copying them. A copy of a record always holds
// its own copy of the line, so a handler that keeps a record keeps a copy. The command and the
// argument text are views into the line, valid while the record is unchanged. A record is not safe
// to read from two threads at once (the first read of `arguments` fills it); copy it to hand it on.
class NetworkEventArgsBase {
public:
    NetworkEventArgsBase() = default;
    NetworkEventArgsBase(const NetworkEventArgsBase& other);
    NetworkEventArgsBase(NetworkEventArgsBase&& other) noexcept;
    NetworkEventArgsBase& operator=(const NetworkEventArgsBase& other);
    NetworkEventArgsBase& operator=(NetworkEventArgsBase&& other) noexcept;
    ~NetworkEventArgsBase() = default;

    // A record holding its own copy of a line (without terminator).
    static NetworkEventArgsBase FromLine(std::string_view line);

    // Makes this record view a line without copying it: the bytes must stay as they are while this
    // record is read. Copies made of it meanwhile hold their own line.
    void View(std::string_view line) {
        line_ = line;
        argumentsCut_ = false;
    }

    // The whole line as received, without its terminator.
    std::string_view Line() const { return line_; }

    // The text before the first space; the whole line when it has no space.
    // Every handler reads it to dispatch, so it is cut here, inline, rather than through the
    // out-of-line ProtocolFields::Cut.
    std::string_view Command() const { return line_.substr(0, line_.find(' ')); }

    // Everything after the first space; the whole line when it has no space.
    std::string_view argsString() const { return ProtocolFields::Cut(line_).rest.value_or(line_); }

    // The fields after the first, in order; empty fields stand where two spaces meet or the line
    // ends in a space. Empty for a line without a space.
    const std::vector<std::string>& arguments() const;

    bool operator==(const NetworkEventArgsBase& other) const { return line_ == other.line_; }

private:
    void Own(std::string_view line);
    void CutFields() const;

    std::string owned_;     // the line, unless it is a view of bytes kept elsewhere
    std::string_view line_; // the line: owned_, or the viewed bytes
    mutable bool argumentsCut_ = false;
    mutable std::vector<std::string> arguments_; // its strings keep their storage from line to line
};

} // namespace bf
