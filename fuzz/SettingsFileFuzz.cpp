// libFuzzer target: the settings file's text. The first byte's low bit chooses the direction:
//  0: the rest is a file's text. A text that decodes gives values whose encoding decodes to the same
//     values, and the encoding of those is the same text again (one canonical spelling per value).
//  1: the rest describes values (see ValuesOf); their encoding decodes to exactly those values,
//     with every key and text of any bytes.
#include "platform/FileSettingsStore.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

using bf::FileSettingsStore;
using bf::SettingsValues;

[[noreturn]] void Fail(const char* what, std::string_view detail) {
    std::fprintf(stderr, "SettingsFileFuzz: %s\n  %.*s\n", what, static_cast<int>(detail.size()),
                 detail.data());
    std::abort();
}

// Reads n bytes from the input, fewer when it ends.
std::string_view Take(std::string_view& input, std::size_t n) {
    const auto taken = input.substr(0, n);
    input.remove_prefix(taken.size());
    return taken;
}

// Entries until the input runs out: a type byte (odd: integer, even: text), a key length byte and
// the key, then four bytes of an integer or a length byte and the text.
SettingsValues ValuesOf(std::string_view input) {
    SettingsValues values;
    while (input.size() >= 2) {
        const bool integer = Take(input, 1)[0] & 1;
        const auto keyLength = static_cast<unsigned char>(Take(input, 1)[0]);
        std::string key(Take(input, keyLength));
        if (integer) {
            const auto bytes = Take(input, 4);
            std::uint32_t raw = 0;
            std::memcpy(&raw, bytes.data(), bytes.size());
            values.insert_or_assign(std::move(key), static_cast<int>(raw));
        } else {
            const auto length = input.empty() ? 0 : static_cast<unsigned char>(Take(input, 1)[0]);
            values.insert_or_assign(std::move(key), std::string(Take(input, length)));
        }
    }
    return values;
}

void CheckSaved(const SettingsValues& values) {
    const std::string text = FileSettingsStore::Encode(values);
    std::string problem;
    const auto read = FileSettingsStore::Decode(text, &problem);
    if (!read) {
        Fail("saved values do not read back", problem);
    }
    if (*read != values) {
        Fail("saved values read back changed", text);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 1) {
        CheckSaved(ValuesOf(rest));
        return 0;
    }
    const auto values = FileSettingsStore::Decode(rest);
    if (!values) {
        return 0;
    }
    CheckSaved(*values);
    const std::string canonical = FileSettingsStore::Encode(*values);
    if (FileSettingsStore::Encode(*FileSettingsStore::Decode(canonical)) != canonical) {
        Fail("an encoding is not stable", canonical);
    }
    return 0;
}
