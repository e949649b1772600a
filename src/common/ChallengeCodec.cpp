/*
 * Builds challenge lines and reads their fields back after the caller has split them, with the
 * name at index 0 and the seconds or reason at index 1. A bad name or bad seconds throws, while an
 * unfamiliar reason becomes Unknown. One table of words serves both writing and reading a reason.
 */
#include "common/ChallengeCodec.h"

#include "common/FormUrlCodec.h"
#include "common/ProtocolFields.h"
#include "common/ProtocolWords.h"
#include "common/Utf8.h"

#include <array>
#include <stdexcept>
#include <utility>

namespace bf {

namespace {

// Unknown has no row, so both lookups reach it by falling through. The count must grow with each
// new row: too small does not compile, and too large leaves a Declined row with an empty word.
constexpr std::array<std::pair<ChallengeCodec::Reason, std::string_view>, 7> Words{{
    {ChallengeCodec::Reason::Declined, "declined"},
    {ChallengeCodec::Reason::TimedOut, "timeout"},
    {ChallengeCodec::Reason::Busy, "busy"},
    {ChallengeCodec::Reason::Offline, "offline"},
    {ChallengeCodec::Reason::NotFriend, "not_friend"},
    {ChallengeCodec::Reason::Pending, "pending"},
    {ChallengeCodec::Reason::TooOften, "too_often"},
}};

bool SameWord(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// Bytes are read as unsigned so that UTF-8 bytes from 0x80 up do not turn negative and pass for
// control characters.
bool HasControl(std::string_view text) {
    for (const unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) {
            return true;
        }
    }
    return false;
}

} // namespace

std::string_view ChallengeCodec::Word(Reason reason) {
    for (const auto& [each, word] : Words) {
        if (each == reason) {
            return word;
        }
    }
    return "unknown";
}

std::string ChallengeCodec::Encode(std::string_view command, std::string_view name,
                                   std::optional<std::string_view> extra) {
    std::string line(command);
    // Encoding the name keeps a space in it from starting a new field. The extra goes in as it
    // stands, so the caller must pass text without spaces.
    line.append(" ").append(FormUrlCodec::Encode(name));
    if (extra) {
        line.append(" ").append(*extra);
    }
    return line;
}

std::string ChallengeCodec::Refusal(std::string_view name, Reason reason) {
    return Encode(ProtocolWords::ChallengeRefused, name, Word(reason));
}

std::string ChallengeCodec::DecodeName(const std::vector<std::string_view>& fields) {
    if (fields.empty() || fields[0].empty()) {
        throw std::invalid_argument("a challenge line without a name");
    }
    auto name = FormUrlCodec::Decode(fields[0]);
    // The checks need the decoded text: "%0A" is three plain characters until decoding turns it
    // into a line break.
    if (name.empty() || name.size() > MaxNameBytes || !Utf8::IsValid(name) || HasControl(name)) {
        throw std::invalid_argument("a challenge line with a malformed name");
    }
    return name;
}

int ChallengeCodec::DecodeSeconds(const std::vector<std::string_view>& fields) {
    if (fields.size() < 2) {
        throw std::invalid_argument("a challenge line without its seconds");
    }
    const int seconds = ProtocolFields::ParseInt(fields[1]);
    if (seconds < 1 || seconds > 600) {
        throw std::invalid_argument("a challenge line with seconds out of range");
    }
    return seconds;
}

ChallengeCodec::Reason ChallengeCodec::DecodeReason(const std::vector<std::string_view>& fields) {
    // A missing reason is not an error, unlike missing seconds.
    if (fields.size() < 2) {
        return Reason::Unknown;
    }
    for (const auto& [reason, word] : Words) {
        if (SameWord(fields[1], word)) {
            return reason;
        }
    }
    return Reason::Unknown;
}

} // namespace bf
