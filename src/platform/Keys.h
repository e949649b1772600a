#pragma once

#include <cstdint>

namespace bf {

// A key of the keyboard, by what it means rather than where it sits. Keys that type a character
// (letters, digits, punctuation, space) carry that character's code in lower case; the others have
// codes above the character range.
enum class Key : std::int32_t {
    Unknown = 0,
    Backspace = 8,
    Tab = 9,
    Enter = 13,
    Escape = 27,
    Space = 32,
    Delete = 127,
    Left = 0x10000,
    Right,
    Up,
    Down,
    Home,
    End,
    PageUp,
    PageDown,
    F11,
    // The menu key: a keyboard's menu (application) key, a game controller's Start.
    Menu,
};

// The key that types a character ('r' and 'R' are both Key of 'r').
constexpr Key CharacterKey(char c) {
    const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return static_cast<Key>(static_cast<unsigned char>(lower));
}

// Modifier keys held with a key, as bits.
enum class Modifiers : std::uint8_t {
    None = 0,
    Shift = 1,
    Control = 2,
    Alt = 4,
    Super = 8,
};

constexpr Modifiers operator|(Modifiers a, Modifiers b) {
    return static_cast<Modifiers>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}

constexpr bool Has(Modifiers set, Modifiers wanted) {
    return (static_cast<std::uint8_t>(set) & static_cast<std::uint8_t>(wanted)) ==
           static_cast<std::uint8_t>(wanted);
}

// A key going down or up. A key held down repeats: further down events with repeat set.
struct KeyEvent {
    Key key = Key::Unknown;
    Modifiers modifiers = Modifiers::None;
    bool down = true;
    bool repeat = false;

    friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

} // namespace bf
