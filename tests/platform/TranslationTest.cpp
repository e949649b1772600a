/*
 * Checks how the interface language is picked from the environment and a setting, where the
 * catalogues are looked for, and how named values are put into a text. The environment variables
 * and the state behind Translation belong to the whole process, so a test that picks a language
 * sets the variables first, then calls Translation::Use, and only then asks for the language or a
 * text. ScopedEnvironment puts the variables back and the fixture's destructor resets the
 * translation state. The Fill test touches neither and runs without the fixture.
 */
#include "platform/Translation.h"
#include "support/LanguageForTest.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace bf {
namespace {

// Sets or clears environment variables for a test and puts them back afterwards.
class ScopedEnvironment {
public:
    ~ScopedEnvironment() {
        // Undone newest first, because a name set twice has two entries and only the older one
        // holds the value from before the test. With LANG set to de_DE.UTF-8 and later cleared,
        // going backwards puts back de_DE.UTF-8 first and the original value last.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            Put(it->first, it->second);
        }
    }
    void Set(const std::string& name, const std::optional<std::string>& value) {
        // The old value is copied into a string before Put runs, as the pointer from getenv may no
        // longer be valid after setenv or unsetenv. A null pointer is kept as nullopt, so that an
        // unset variable is not put back as an empty one.
        const char* old = std::getenv(name.c_str());
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        Put(name, value);
    }

private:
    static void Put(const std::string& name, const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

class TranslationTest : public testing::Test {
protected:
    // This body runs before the member environment is destroyed, so the translation state is reset
    // while the test's variables are still in place, and the variables are put back after that.
    ~TranslationTest() override { Translation::ResetForTests(); }
    ScopedEnvironment environment;
};

// Only C, C.UTF-8 and POSIX are generated on these machines, so each of these locales is missing:
// the language still comes from the environment, and the setting wins over it.
TEST_F(TranslationTest, TheLanguageComesFromTheLocaleOrLanguageListUnlessTheSettingNamesOne) {
    struct Case {
        const char* name;
        // An empty optional means the variable is removed for that row, not set to an empty text.
        std::optional<std::string> lcAll, lang, language;
        const char* setting;
        const char* expected;
        const char* settings;
    };
    const Case cases[] = {
        {"LANG of a missing locale", {}, "de_DE.UTF-8", {}, "system", "de", "Einstellungen"},
        {"a region without a catalogue of its own", {}, "es_MX.UTF-8", {}, "system", "es", "Ajustes"},
        {"LC_ALL before LANG", "es_ES.UTF-8", "de_DE.UTF-8", {}, "system", "es", "Ajustes"},
        {"LANGUAGE's first language with a catalogue", {}, {}, "fr:es:de", "system", "es", "Ajustes"},
        {"LANGUAGE before LANG", {}, "es_ES.UTF-8", "de", "system", "de", "Einstellungen"},
        {"a language without a catalogue", {}, "fr_FR.UTF-8", {}, "system", "en", "Settings"},
        {"the setting before LANG", {}, "de_DE.UTF-8", {}, "es", "es", "Ajustes"},
        {"the setting before LANGUAGE", {}, {}, "de", "en", "en", "Settings"},
        {"the setting under the plain C locale", {}, "C", {}, "de", "de", "Einstellungen"},
        {"nothing set at all", {}, {}, {}, "system", "en", "Settings"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One scope for each row: its destructor puts the variables back before the next row sets
        // its own.
        ScopedEnvironment scoped;
        scoped.Set("LC_ALL", c.lcAll);
        // LC_MESSAGES ranks between LC_ALL and LANG, so a value from the machine that runs the
        // tests would win over the row's LANG if it were not cleared.
        scoped.Set("LC_MESSAGES", std::nullopt);
        scoped.Set("LANG", c.lang);
        scoped.Set("LANGUAGE", c.language);
        Translation::Use(test::BuiltCatalogues(), c.setting);
        EXPECT_EQ(Translation::Current(), c.expected);
        EXPECT_STREQ(Tr("Settings"), c.settings);
        // The choice is reported as it was given: it stays "system" even where the language in use
        // has become "de".
        EXPECT_EQ(Translation::Chosen(), c.setting);
    }
}

// With the locale generated (into a folder of the test's, as LOCPATH allows), the locale itself is
// set; only messages follow it: numbers keep their decimal point for the files and lines the
// program writes and reads.
TEST_F(TranslationTest, AGeneratedLocaleIsUsedForMessagesOnly) {
    // The process id in the name keeps test runs that go on at the same time out of each other's
    // folder.
    const auto folder = std::filesystem::temp_directory_path() / ("bf-locale-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string command =
        "localedef -i de_DE -f UTF-8 '" + (folder / "de_DE.UTF-8").string() + "' 2>&1";
    const int status = std::system(command.c_str());
    // std::system gives a wait status, not an exit code, and the code in it is valid only after a
    // normal exit. The test stops here on failure, since the checks below need the generated
    // locale.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    // The variables must be in place before Use, because the C library looks at LOCPATH when it
    // loads a locale.
    environment.Set("LOCPATH", folder.string());
    environment.Set("LC_ALL", std::nullopt);
    environment.Set("LC_MESSAGES", std::nullopt);
    environment.Set("LANGUAGE", std::nullopt);
    environment.Set("LANG", "de_DE.UTF-8");
    Translation::Use(test::BuiltCatalogues(), "system");
    // Called with a null pointer, setlocale only reports the locale in force and changes nothing.
    EXPECT_STREQ(std::setlocale(LC_MESSAGES, nullptr), "de_DE.UTF-8");
    EXPECT_EQ(Translation::Current(), "de");
    EXPECT_STREQ(Tr("Settings"), "Einstellungen");
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    char number[16];
    // Under the number rules of the German locale this would print "2,5".
    std::snprintf(number, sizeof number, "%.1f", 2.5);
    EXPECT_STREQ(number, "2.5");
    // Back to the plain locale before the folder goes.
    environment.Set("LANG", std::nullopt);
    Translation::Use(test::BuiltCatalogues(), "en");
    std::filesystem::remove_all(folder);
}

TEST_F(TranslationTest, CataloguesAreFoundBesideAnInstalledProgramOrInItsBuildFolderOnly) {
    const auto root = std::filesystem::temp_directory_path() / ("bf-prefix-" + std::to_string(::getpid()));
    const auto installed = root / "share" / "locale";
    std::filesystem::create_directories(installed / "de" / "LC_MESSAGES");
    std::filesystem::copy_file(test::BuiltCatalogues() / "de" / "LC_MESSAGES" / "brinefleet.mo",
                               installed / "de" / "LC_MESSAGES" / "brinefleet.mo");
    const std::filesystem::path build = build::BuildDirectory;
    // The program itself does not have to exist for this. From root/games/brinefleet the
    // catalogues are found in root/share/locale, beside the program's own folder, while the build
    // folder's program gets the locale folder inside the build folder.
    EXPECT_EQ(Translation::LocateFolder(root / "games" / "brinefleet", build), installed);
    EXPECT_EQ(Translation::LocateFolder(build / "brinefleet", build), build / "locale");
    EXPECT_EQ(Translation::LocateFolder(root / "elsewhere" / "bin" / "brinefleet", build), std::nullopt)
        << "a copy outside the build folder does not read the checkout's build";
    std::filesystem::remove_all(root);
}

TEST(Fill, PutsEachValueWhereThePatternHasItsNameAndNothingElse) {
    struct Case {
        const char* pattern;
        const char* expected;
    };
    const Case cases[] = {
        {"{name}'s turn", "Bo's turn"},
        {"Turno de {name}", "Turno de Bo"},
        {"{seconds} s, {name}, {seconds} s", "30 s, Bo, 30 s"},
        {"{unknown} stays", "{unknown} stays"},
        {"an open {name", "an open {name"},
        {"{}", "{}"},
    };
    for (const auto& c : cases) {
        // Both values are passed to each pattern, so the patterns without {seconds} also show that
        // an unused value does no harm. An unknown name, a brace that is not closed and an empty
        // name leave the text as it was.
        EXPECT_EQ(Fill(c.pattern, {{"name", "Bo"}, {"seconds", "30"}}), c.expected) << c.pattern;
    }
    // A value is put in as it stands, never read as a pattern itself.
    EXPECT_EQ(Fill("{name} joins", {{"name", "{seconds}"}, {"seconds", "30"}}), "{seconds} joins");
}

} // namespace
} // namespace bf
