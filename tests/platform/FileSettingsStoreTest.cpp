/*
 * Exercises the settings store that keeps its values in a file: the round trip through disk, the
 * strictness of the text format, missing, corrupt or half-written files, and the default location.
 * Setters change values in memory, Save asks for a write, and WaitForWrites blocks until that
 * write is over, so a test waits, or destroys the store, before it reads the file through a second
 * one. The typed suite at the end holds the file store and the in-memory store to the same
 * promises.
 */
#include "platform/FileSettingsStore.h"
#include "platform/Configuration.h"
#include "platform/headless/MemorySettingsStore.h"
#include "platform/headless/RecordingLog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bf {
namespace {

namespace fs = std::filesystem;

// Ten seconds from now, on the steady clock so that a change of wall time cannot stretch or
// shorten the wait. It turns a writer that hangs into a failed assertion. The point is fixed when
// taken, so each wait asks for a new one.
std::chrono::steady_clock::time_point Deadline() {
    return std::chrono::steady_clock::now() + std::chrono::seconds(10);
}

// A fresh directory per test, removed afterwards.
class FileSettingsStoreTest : public testing::Test {
protected:
    void SetUp() override {
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        // The test name and the process id keep tests that run at the same time out of each
        // other's files.
        directory = fs::path(testing::TempDir()) /
                    ("brinefleet-settings-" + std::string(test->name()) + "-" + std::to_string(::getpid()));
        // A killed run may have left a directory under the same name and a reused process id.
        fs::remove_all(directory);
        // Only the path is set here. The directories do not exist yet, so the store has to create
        // them on its first write.
        file = directory / "brinefleet" / "settings";
    }
    void TearDown() override { fs::remove_all(directory); }

    static std::string ReadFile(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Puts a prepared file in place before a store opens it. The stream is a temporary that closes
    // at the end of its statement, so the bytes are written out when this returns.
    static void WriteFile(const fs::path& path, std::string_view text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    fs::path directory;
    fs::path file;
    // Shared by all stores of one test, so lines from an earlier store remain until Clear is
    // called.
    RecordingLog log;
};

TEST_F(FileSettingsStoreTest, SavedValuesComeBackWithTheirTypesAndEveryByte) {
    // Keys and values contain the characters that give the format its structure: blank, equals
    // sign, percent sign and line break. The text with a zero byte is built with its length, 3,
    // since a plain literal would end after the first letter.
    const std::vector<std::pair<std::string, std::string>> texts = {
        {"username", "Captain Nemo"},
        {"with space", "a b"},
        {"key=with=equals", "x=y"},
        {"percent%", "100%"},
        {"line\nbreak", "one\ntwo\r\n"},
        {"tab\tkey", "\t"},
        {"unicode", "Ünïcödé ⚓"},
        {"nul", std::string("a\0b", 3)},
        {"empty", ""},
        {"", "empty key"},
        {"Sound", "off"},
        {"sound", "on"}, // keys are case-sensitive
    };
    // The smallest int is written as a subtraction because 2147483648 does not fit an int, so
    // negating it would not give an int literal.
    const std::vector<std::pair<std::string, int>> integers = {
        {"device_id", 4711}, {"zero", 0}, {"min", -2147483647 - 1}, {"max", 2147483647}};
    {
        FileSettingsStore store(file, log);
        for (const auto& [key, value] : texts) {
            store.SetString(key, value);
        }
        for (const auto& [key, value] : integers) {
            store.SetInt(key, value);
        }
        store.Save();
        ASSERT_TRUE(store.WaitForWrites(Deadline()));
    }

    // One header line and one line per key: no byte of a key or text broke a line.
    const std::string text = ReadFile(file);
    // With 12 texts and 4 integers this is 17 line breaks. An unescaped break in a key or value
    // would add to the count.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + texts.size() + integers.size()) << text;
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // Only the owner may read or write the file; the mask drops the file type bits from the mode.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    FileSettingsStore reloaded(file, log);
    for (const auto& [key, value] : texts) {
        EXPECT_EQ(reloaded.GetString(key), value) << key;
        EXPECT_EQ(reloaded.GetInt(key), std::nullopt) << key;
    }
    for (const auto& [key, value] : integers) {
        EXPECT_EQ(reloaded.GetInt(key), value) << key;
        EXPECT_EQ(reloaded.GetString(key), std::nullopt) << key;
    }
    EXPECT_FALSE(log.Contains("could not save"));
}

TEST_F(FileSettingsStoreTest, TheLastSaveWinsOverEarlierPendingOnes) {
    {
        FileSettingsStore store(file, log);
        // Saves come faster than they need to reach the disk. The test does not care how many of
        // the 200 are written, only that the file ends with the last state.
        for (int i = 0; i < 200; ++i) {
            store.SetInt("counter", i);
            store.SetString("text", "value " + std::to_string(i));
            store.Save();
        }
        ASSERT_TRUE(store.WaitForWrites(Deadline()));
        EXPECT_EQ(FileSettingsStore(file, log).GetInt("counter"), 199);

        // A deletion has to reach the file like any other change, or the old text would return on
        // reload.
        store.DeleteKey("text");
        store.Save();
        ASSERT_TRUE(store.WaitForWrites(Deadline()));
    }
    FileSettingsStore reloaded(file, log);
    EXPECT_EQ(reloaded.GetInt("counter"), 199);
    EXPECT_FALSE(reloaded.HasKey("text"));
}

TEST_F(FileSettingsStoreTest, DestructionWritesWhatWasNotYetOnDisk) {
    {
        FileSettingsStore store(file, log);
        store.SetString("saved", "asked for, not waited for");
        store.Save();
        // Set after the last Save, so only the destructor can bring this value to disk.
        store.SetString("unsaved", "never asked for");
    }
    FileSettingsStore reloaded(file, log);
    EXPECT_EQ(reloaded.GetString("saved"), "asked for, not waited for");
    EXPECT_EQ(reloaded.GetString("unsaved"), "never asked for");
}

TEST_F(FileSettingsStoreTest, AMissingFileReadsAsEmptyWithALogLine) {
    FileSettingsStore store(file, log);
    EXPECT_FALSE(store.HasKey("username"));
    EXPECT_TRUE(log.Contains("no file at " + file.string()));
    EXPECT_TRUE(store.WaitForWrites(Deadline())); // nothing asked for: nothing to wait for
    // Opening a store and reading from it must not create the file.
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(FileSettingsStoreTest, ACorruptFileReadsAsEmptyAndTheNextSaveReplacesIt) {
    WriteFile(file, "brinefleet-settings 1\ns username=Nemo\ns password\n");
    {
        FileSettingsStore store(file, log);
        EXPECT_FALSE(store.HasKey("username")); // nothing half-read from a broken file
        EXPECT_TRUE(log.Contains("is corrupt (line 3"));
        store.SetString("Sound", "off");
        store.Save();
        ASSERT_TRUE(store.WaitForWrites(Deadline()));
    }
    // Drops the first store's corruption message, which would otherwise fail the last check.
    log.Clear();
    FileSettingsStore reloaded(file, log);
    EXPECT_EQ(reloaded.GetString("Sound"), "off");
    EXPECT_FALSE(reloaded.HasKey("username"));
    EXPECT_FALSE(log.Contains("corrupt"));
}

TEST(FileSettingsStoreFormat, RejectsEveryTextItCouldNotHaveWritten) {
    // Each text breaks the format in one way. The two cut short lack only the final line break,
    // the sign of a truncated file, and the repeated key is refused even though its two entries
    // differ in type.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"empty", ""},
        {"no header", "s a=b\n"},
        {"other version", "brinefleet-settings 2\ns a=b\n"},
        {"header cut short", "brinefleet-settings 1"},
        {"last line cut short", "brinefleet-settings 1\ns a=b\ns c=d"},
        {"unknown type", "brinefleet-settings 1\nx a=b\n"},
        {"no blank after type", "brinefleet-settings 1\nsa=b\n"},
        {"no equals", "brinefleet-settings 1\ns ab\n"},
        {"raw blank in text", "brinefleet-settings 1\ns a=b c\n"},
        {"raw carriage return", "brinefleet-settings 1\ns a=b\r\n"},
        {"bad escape", "brinefleet-settings 1\ns a=%G1\n"},
        {"escape cut short", "brinefleet-settings 1\ns a=%4\n"},
        {"integer too large", "brinefleet-settings 1\ni a=2147483648\n"},
        {"integer with junk", "brinefleet-settings 1\ni a=12a\n"},
        {"integer with plus", "brinefleet-settings 1\ni a=+1\n"},
        {"empty integer", "brinefleet-settings 1\ni a=\n"},
        {"key twice", "brinefleet-settings 1\ns a=b\ni a=1\n"},
    };
    for (const auto& [name, text] : cases) {
        std::string problem;
        EXPECT_EQ(FileSettingsStore::Decode(text, &problem), std::nullopt) << name;
        EXPECT_FALSE(problem.empty()) << name;
    }
    // %3D stands for an equals sign, so the first raw one ends the key, which reads a=b. The value
    // %25%20%0A decodes to a percent sign, a blank and a line break.
    const auto values = FileSettingsStore::Decode("brinefleet-settings 1\ns a%3Db=%25%20%0A\ni n=-5\n");
    ASSERT_TRUE(values);
    EXPECT_EQ(*values, (SettingsValues{{"a=b", std::string("% \n")}, {"n", -5}}));
}

TEST_F(FileSettingsStoreTest, AnInterruptedSaveLeavesTheOldFileWholeAndItsLeftoverIsRemoved) {
    {
        // No Save is called; leaving the scope writes the old file that the rest of the test
        // relies on.
        FileSettingsStore store(file, log);
        store.SetString("username", "Nemo");
        store.SetInt("device_id", 7);
    }
    // What a process killed in the middle of a save leaves: a partial copy under its own pid
    // (999999999 is above any pid_max, so no such process runs), next to the old file.
    const fs::path deadCopy = file.string() + ".tmp.999999999";
    // The value is cut from Nemo to Ne, so reading this copy by mistake would show in the username
    // check.
    WriteFile(deadCopy, "brinefleet-settings 1\ns username=Ne");
    // A copy of a process that still runs (pid 1) may be mid-write and is left alone.
    const fs::path liveCopy = file.string() + ".tmp.1";
    WriteFile(liveCopy, "brinefleet-settings 1\n");

    // Opening the store both loads the old file and clears the dead copy, so the next checks hold
    // before any save.
    FileSettingsStore store(file, log);
    EXPECT_EQ(store.GetString("username"), "Nemo");
    EXPECT_EQ(store.GetInt("device_id"), 7);
    EXPECT_FALSE(fs::exists(deadCopy));
    EXPECT_TRUE(log.Contains("removed " + deadCopy.string()));
    EXPECT_TRUE(fs::exists(liveCopy));

    store.SetString("username", "Ned");
    store.Save();
    ASSERT_TRUE(store.WaitForWrites(Deadline()));
    EXPECT_EQ(FileSettingsStore(file, log).GetString("username"), "Ned");
    // The store's own temporary file is gone once renamed.
    EXPECT_FALSE(fs::exists(file.string() + ".tmp." + std::to_string(::getpid())));
}

TEST_F(FileSettingsStoreTest, AFailedSaveIsLoggedAndTheValuesStayInMemory) {
    // A regular file where a directory is needed makes the save fail even for root, which
    // permission bits would not.
    WriteFile(directory / "brinefleet", "a file where the directory should be");
    FileSettingsStore store(file, log);
    store.SetString("username", "Nemo");
    store.Save();
    // True means that no write is pending, not that it succeeded; the failure shows only in the
    // log.
    EXPECT_TRUE(store.WaitForWrites(Deadline()));
    EXPECT_TRUE(log.Contains("could not save " + file.string()));
    EXPECT_EQ(store.GetString("username"), "Nemo");
}

// The settings file and the configuration file sit side by side in one directory.
TEST(FileSettingsStorePath, FollowsXdgConfigHomeAndFallsBackToTheHomeDirectory) {
    // Copies the value, since a later setenv may invalidate the pointer from getenv. An empty
    // optional marks a variable that was not set, as distinct from one set to an empty text.
    const auto remember = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    const auto restore = [](const char* name, const std::optional<std::string>& value) {
        value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
    };
    // The environment belongs to the whole process, so later tests would see these changes. The
    // checks up to the restore calls are EXPECTs because a failed ASSERT would return before them.
    const auto oldXdg = remember("XDG_CONFIG_HOME");
    const auto oldHome = remember("HOME");
    ::setenv("HOME", "/home/sailor", 1);

    ::setenv("XDG_CONFIG_HOME", "/xdg/config", 1);
    EXPECT_EQ(FileSettingsStore::DefaultFilePath(), fs::path("/xdg/config/brinefleet/settings"));
    EXPECT_EQ(Configuration::DefaultFilePath(), "/xdg/config/brinefleet/brinefleet.conf");
    ::setenv("XDG_CONFIG_HOME", "relative/config", 1); // the XDG rules say to ignore it
    EXPECT_EQ(FileSettingsStore::DefaultFilePath(), fs::path("/home/sailor/.config/brinefleet/settings"));
    EXPECT_EQ(Configuration::DefaultFilePath(), "/home/sailor/.config/brinefleet/brinefleet.conf");
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(FileSettingsStore::DefaultFilePath(), fs::path("/home/sailor/.config/brinefleet/settings"));
    EXPECT_EQ(Configuration::DefaultFilePath(), "/home/sailor/.config/brinefleet/brinefleet.conf");
    ::unsetenv("HOME"); // then the password database knows the home directory
    // A user id may have no entry in the password database, as in some containers; the last case
    // is then skipped.
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) {
        const auto directory = fs::path(entry->pw_dir) / ".config" / "brinefleet";
        EXPECT_EQ(FileSettingsStore::DefaultFilePath(), directory / "settings");
        EXPECT_EQ(Configuration::DefaultFilePath(), (directory / "brinefleet.conf").string());
    }

    restore("XDG_CONFIG_HOME", oldXdg);
    restore("HOME", oldHome);
}

// What every settings store promises, run against each implementation.
template <typename Store> class SettingsStoreContract : public testing::Test {
protected:
    // Builds the store under test. The file store needs a path and a log, while the other is
    // default-constructed, so the choice is made at compile time and the branch not taken is never
    // instantiated.
    std::unique_ptr<SettingsStore> Make() {
        if constexpr (std::is_same_v<Store, FileSettingsStore>) {
            return std::make_unique<FileSettingsStore>(
                fs::path(testing::TempDir()) / ("brinefleet-contract-" + std::to_string(::getpid())) /
                    "settings",
                log);
        } else {
            return std::make_unique<Store>();
        }
    }
    // The store is a local of the test body, so its destructor has already made its last write
    // when this runs. Removing the directory lets the next test start empty, as the path differs
    // only by process. For the memory store there is nothing to remove.
    void TearDown() override {
        fs::remove_all(fs::path(testing::TempDir()) / ("brinefleet-contract-" + std::to_string(::getpid())));
    }
    // As a fixture member it outlives the store, which may still log from its destructor.
    RecordingLog log;
};
using Stores = testing::Types<MemorySettingsStore, FileSettingsStore>;
TYPED_TEST_SUITE(SettingsStoreContract, Stores);

TYPED_TEST(SettingsStoreContract, KeysAreCaseSensitiveAndAValueOfTheOtherTypeReadsAsAbsent) {
    // The fixture is a template, so its members are found only through this->.
    auto store = this->Make();
    EXPECT_FALSE(store->HasKey("Sound"));
    EXPECT_EQ(store->GetString("Sound"), std::nullopt);

    store->SetString("Sound", "off");
    EXPECT_EQ(store->GetString("Sound"), "off");
    EXPECT_EQ(store->GetString("sound"), std::nullopt);
    EXPECT_EQ(store->GetInt("Sound"), std::nullopt);
    EXPECT_TRUE(store->HasKey("Sound"));

    store->SetInt("Sound", 3); // a write replaces the value, whatever its type was
    EXPECT_EQ(store->GetInt("Sound"), 3);
    EXPECT_EQ(store->GetString("Sound"), std::nullopt);

    store->SetString("empty", "");
    EXPECT_EQ(store->GetString("empty"), ""); // present and empty is not absent

    store->DeleteKey("Sound");
    // Deleting a key that does not exist has to be harmless and leave the other keys alone.
    store->DeleteKey("never there");
    EXPECT_FALSE(store->HasKey("Sound"));
    EXPECT_TRUE(store->HasKey("empty"));
}

} // namespace
} // namespace bf
