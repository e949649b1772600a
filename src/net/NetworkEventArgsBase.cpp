/*
 * Keeps one received line either as a view of outside bytes or as a copy in owned_, with line_
 * naming the bytes in both cases. Copying always ends in an owned line. The arguments are cut from
 * line_ on first read and kept until the flag is cleared.
 */
#include "net/NetworkEventArgsBase.h"

namespace bf {

NetworkEventArgsBase::NetworkEventArgsBase(const NetworkEventArgsBase& other)
    : argumentsCut_(other.argumentsCut_), arguments_(other.arguments_) {
    Own(other.line_);
}

NetworkEventArgsBase::NetworkEventArgsBase(NetworkEventArgsBase&& other) noexcept {
    *this = std::move(other);
}

NetworkEventArgsBase& NetworkEventArgsBase::operator=(const NetworkEventArgsBase& other) {
    // The copy is complete before the move begins, so an allocation that throws there leaves this
    // record unchanged.
    if (this != &other) {
        *this = NetworkEventArgsBase(other);
    }
    return *this;
}

NetworkEventArgsBase& NetworkEventArgsBase::operator=(NetworkEventArgsBase&& other) noexcept {
    if (this != &other) {
        argumentsCut_ = other.argumentsCut_;
        arguments_ = std::move(other.arguments_);
        // A short string's characters live inside the string object, so line_ must be pointed at
        // the new owned_ after the move.
        if (other.line_.data() == other.owned_.data()) {
            owned_ = std::move(other.owned_);
            line_ = owned_;
        } else {
            Own(other.line_);
        }
        other.line_ = {};
        other.argumentsCut_ = false;
    }
    return *this;
}

NetworkEventArgsBase NetworkEventArgsBase::FromLine(std::string_view line) {
    NetworkEventArgsBase args;
    args.Own(line);
    return args;
}

// Leaves argumentsCut_ alone; a caller changing the line must settle that flag.
void NetworkEventArgsBase::Own(std::string_view line) {
    owned_.assign(line);
    line_ = owned_;
}

const std::vector<std::string>& NetworkEventArgsBase::arguments() const {
    if (!argumentsCut_) {
        CutFields();
        argumentsCut_ = true;
    }
    return arguments_;
}

void NetworkEventArgsBase::CutFields() const {
    const auto rest = ProtocolFields::Cut(line_).rest;
    if (!rest) {
        arguments_.clear();
        return;
    }
    // Assigning into the strings already there keeps their capacity from line to line.
    std::size_t count = 0;
    ProtocolFields::ForEachField(*rest, [&](std::string_view text) {
        if (count == arguments_.size()) {
            arguments_.emplace_back();
        }
        // clear() and append() take the short path; assign() goes through the general replace.
        auto& field = arguments_[count++];
        field.clear();
        field.append(text.data(), text.size());
    });
    // After five fields, a line with three reuses three strings and drops two.
    arguments_.resize(count);
}

} // namespace bf
