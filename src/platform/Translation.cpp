#include "platform/Translation.h"

#include "BuildConfig.h"

#include <libintl.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace bf {

namespace {

// LANGUAGE as the environment gave it, before a language setting replaced it, and what this code
// last wrote there (a LANGUAGE that differs from it was set by someone else since, and counts).
struct LanguageList {
    bool read = false;
    std::optional<std::string> given;
    std::optional<std::string> written;
};
LanguageList languageList;
std::string chosenLanguage = "system";

std::optional<std::string> Environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    return std::string(value);
}

// The locale the environment asks for messages, as POSIX orders it.
std::optional<std::string> RequestedLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (auto value = Environment(name)) {
            return value;
        }
    }
    return std::nullopt;
}

bool IsPlainC(const char* locale) {
    return locale == nullptr || std::strcmp(locale, "C") == 0 || std::strcmp(locale, "POSIX") == 0;
}

void SetLanguageList(const std::optional<std::string>& list) {
    if (list) {
        ::setenv("LANGUAGE", list->c_str(), 1);
    } else {
        ::unsetenv("LANGUAGE");
    }
}

bool HoldsCatalogues(const std::filesystem::path& folder) {
    std::error_code error;
    return std::any_of(
        std::begin(Translation::Languages), std::end(Translation::Languages), [&](std::string_view language) {
            return std::filesystem::is_regular_file(folder / std::string(language) / "LC_MESSAGES" /
                                                        (std::string(Translation::Domain) + ".mo"),
                                                    error);
        });
}

bool IsInside(const std::filesystem::path& path, const std::filesystem::path& folder) {
    if (folder.empty() || path.empty()) {
        return false;
    }
    const auto inner = std::filesystem::absolute(path).lexically_normal();
    const auto outer = std::filesystem::absolute(folder).lexically_normal();
    const auto [end, unused] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
    return end == outer.end();
}

} // namespace

void Translation::Use(const std::filesystem::path& folder, std::string_view language) {
    if (const auto now = Environment("LANGUAGE"); !languageList.read || now != languageList.written) {
        languageList.read = true;
        languageList.given = now;
    }
    // Only generated locales can be set (often just C, C.UTF-8 and POSIX). gettext ignores LANGUAGE
    // under the plain C locale, so messages run under C.UTF-8 when the locale asked for is missing
    // or plain C; the language then comes from LANGUAGE, which the locale's name fills when empty.
    const char* messages = std::setlocale(LC_MESSAGES, "");
    const bool missing = messages == nullptr;
    std::optional<std::string> list = languageList.given;
    chosenLanguage = "system";
    if (language == "en" || language == "de" || language == "es") {
        chosenLanguage = std::string(language);
        list = std::string(language);
    } else if (!list && missing) {
        if (auto requested = RequestedLocale()) {
            // "de_DE.UTF-8@euro" -> "de_DE": gettext then tries de_DE and de.
            list = requested->substr(0, requested->find_first_of(".@"));
        }
    }
    SetLanguageList(list);
    languageList.written = list;
    if (missing || IsPlainC(messages)) {
        std::setlocale(LC_MESSAGES, "C.UTF-8");
    }
    ::bindtextdomain(Domain, folder.c_str());
    ::bind_textdomain_codeset(Domain, "UTF-8");
    // gettext keeps what it looked up until told that the catalogues changed: setting the locale to
    // the name it already has does not tell it, setting the default domain again does.
    ::textdomain(::textdomain(nullptr));
}

std::optional<std::filesystem::path> Translation::LocateFolder(const std::filesystem::path& executable,
                                                               const std::filesystem::path& buildFolder) {
    const auto installed = (executable.parent_path() / ".." / "share" / "locale").lexically_normal();
    if (!executable.empty() && HoldsCatalogues(installed)) {
        return installed;
    }
    const auto built = buildFolder / "locale";
    if (IsInside(executable, buildFolder) && HoldsCatalogues(built)) {
        return built;
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> Translation::ThisProgramsFolder() {
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return LocateFolder(error ? std::filesystem::path() : executable, build::BuildDirectory);
}

void Translation::ResetForTests() {
    if (languageList.read) {
        SetLanguageList(languageList.given);
    }
    languageList = {};
    chosenLanguage = "system";
    std::setlocale(LC_MESSAGES, "C");
    ::textdomain(::textdomain(nullptr));
}

std::string Translation::Chosen() {
    return chosenLanguage;
}

std::string Translation::Current() {
    // The catalogue's header (the translation of "") names its language.
    const std::string header = ::dgettext(Domain, "");
    const auto at = header.find("Language: ");
    if (at == std::string::npos) {
        return "en";
    }
    const auto start = at + std::strlen("Language: ");
    return header.substr(start, header.find_first_of("\n_", start) - start);
}

const char* Tr(const char* english) {
    if (english == nullptr || *english == '\0') {
        return english;
    }
    return ::dgettext(Translation::Domain, english);
}

const char* TrN(const char* singular, const char* plural, unsigned long count) {
    return ::dngettext(Translation::Domain, singular, plural, count);
}

std::string Fill(std::string_view pattern,
                 std::initializer_list<std::pair<std::string_view, std::string>> values) {
    std::string filled;
    filled.reserve(pattern.size());
    std::size_t at = 0;
    while (at < pattern.size()) {
        const auto open = pattern.find('{', at);
        const auto close = open == std::string_view::npos ? open : pattern.find('}', open);
        if (close == std::string_view::npos) {
            filled.append(pattern.substr(at));
            break;
        }
        filled.append(pattern.substr(at, open - at));
        const auto name = pattern.substr(open + 1, close - open - 1);
        const auto value = std::find_if(values.begin(), values.end(),
                                        [&](const auto& entry) { return entry.first == name; });
        if (value != values.end()) {
            filled.append(value->second);
        } else {
            filled.append(pattern.substr(open, close - open + 1));
        }
        at = close + 1;
    }
    return filled;
}

} // namespace bf
