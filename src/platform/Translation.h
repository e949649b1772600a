#pragma once

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace bf {

// The texts the player reads, in the player's language. The English text written in the code is
// the key of its translation in the gettext catalogues (po/<language>.po, built into
// <language>/LC_MESSAGES/brinefleet.mo); a text without a translation shows as written.
class Translation {
public:
    // The catalogues' gettext domain.
    static constexpr const char* Domain = "brinefleet";
    // The languages the client has catalogues for, besides English.
    static constexpr std::string_view Languages[] = {"de", "es"};

    // Chooses the language: the locale's (LANGUAGE, then LC_ALL, LC_MESSAGES, LANG) when `language`
    // is empty or "system", else the one named ("en", "de", "es"), and reads the catalogues from
    // `folder` (a locale folder: <language>/LC_MESSAGES/brinefleet.mo). May be called again to
    // change language; texts already on screen keep the language they were made in. Only the
    // messages' locale is set: numbers are still read and written with a decimal point.
    static void Use(const std::filesystem::path& folder, std::string_view language);

    // The locale folder of this program: share/locale beside the executable's folder when it holds
    // the catalogues (an installed program), else the build folder's locale folder for a program
    // run from its build folder; nothing when neither holds them.
    static std::optional<std::filesystem::path> LocateFolder(const std::filesystem::path& executable,
                                                             const std::filesystem::path& buildFolder);
    // The same for the running program (/proc/self/exe and the folder it was built in).
    static std::optional<std::filesystem::path> ThisProgramsFolder();

    // The language the texts are in now: "en", "de" or "es".
    static std::string Current();

    // The language last asked of Use: "system" (also before any), "en", "de" or "es".
    static std::string Chosen();

    // Back to the state before any Use: messages under the C locale (the code's English), LANGUAGE
    // as the environment gave it, the choice "system".
    static void ResetForTests();
};

// The text in the player's language ("" stays "").
const char* Tr(const char* english);

// The text for a count in the player's language, by the language's plural rule: `singular` and
// `plural` are the English forms.
const char* TrN(const char* singular, const char* plural, unsigned long count);

// A text with `{name}` placeholders filled in: each placeholder is replaced by its value, wherever
// the translation put it. An unknown placeholder stays as written.
std::string Fill(std::string_view pattern,
                 std::initializer_list<std::pair<std::string_view, std::string>> values);

// Marks a text for the catalogues where it is translated later (a table of texts): xgettext reads
// N_("..."), the program uses the English as it stands.
constexpr const char* N_(const char* english) {
    return english;
}
// The same for a text with a count, translated later with TrN: xgettext reads both forms.
constexpr const char* NP_(const char* singular, const char* /*plural*/) {
    return singular;
}

} // namespace bf
