/*
 * Checks the layer that keeps the player's name, password, login token, sound switch and device id
 * in two separate stores. The tests write through remembered and then look into the stores
 * directly, to see which one received a value and how often it was written or saved. The settings
 * store has live values and a saved copy that can lag behind them, while the credential store
 * counts each write as already persisted. GoogleTest builds a new fixture for each test, so both
 * stores start empty.
 */
#include "screens/RememberedSettings.h"

#include "platform/headless/MemoryCredentialStore.h"
#include "platform/headless/MemorySettingsStore.h"

#include <gtest/gtest.h>

namespace bf {
namespace {

// Empty stores, as on a first run, and the remembered settings over them.
struct RememberedSettingsTest : testing::Test {
    MemorySettingsStore settings;
    MemoryCredentialStore credentials;
    // Declared after the two stores because members are constructed in declaration order and this
    // one is built from both.
    RememberedSettings remembered{settings, credentials};

    // The text the last save of the settings store persisted under the key.
    std::optional<std::string> SavedText(std::string_view key) const {
        const auto found = settings.Saved().find(key);
        // A key saved with another type counts as having no text, which keeps the std::get below
        // from throwing.
        if (found == settings.Saved().end() || !std::holds_alternative<std::string>(found->second)) {
            return std::nullopt;
        }
        return std::get<std::string>(found->second);
    }
};

TEST_F(RememberedSettingsTest, AFirstRunReadsTheDefaultsAndWritesNothing) {
    EXPECT_EQ(remembered.Username(), "");
    EXPECT_EQ(remembered.Password(), "");
    // Unlike the name and the password, the token reads as nullopt when its key was never written.
    // That differs from the empty text left by a log-out.
    EXPECT_EQ(remembered.LoginToken(), std::nullopt);
    EXPECT_FALSE(remembered.HasLoginToken()) << "no token sign-in on a first run";
    EXPECT_EQ(remembered.Sound(), "");
    EXPECT_FALSE(remembered.IsSoundOff());

    // The reads above must not write their defaults back: no save, no credential write and no key
    // created.
    EXPECT_EQ(settings.SaveCount(), 0);
    EXPECT_EQ(credentials.WriteCount(), 0);
    EXPECT_FALSE(settings.HasKey(RememberedSettings::UsernameKey));
}

TEST_F(RememberedSettingsTest, EachKeyLivesInItsOwnStore) {
    using Store = RememberedSettings::Store;
    // The lookup goes by exact key: "password" belongs to the credentials, but "Password" with a
    // capital is an ordinary settings key.
    const std::vector<std::pair<std::string_view, Store>> table = {
        {"username", Store::Settings}, {"password", Store::Credentials}, {"loginToken", Store::Credentials},
        {"Sound", Store::Settings},    {"device_id", Store::Settings},   {"Password", Store::Settings},
    };
    for (const auto& [key, store] : table) {
        EXPECT_EQ(RememberedSettings::StoreOf(key), store) << key;
    }

    remembered.SetUsername("Nemo", SaveNow::Yes);
    remembered.SetPassword("hunter2");
    remembered.SetLoginToken("token-1");
    remembered.SetSound(SoundSwitch::Off, SaveNow::Yes);
    remembered.SetDeviceId(4711);

    // Literal keys, not the class's constants: a changed key text fails here instead of silently
    // losing what earlier runs stored.
    EXPECT_EQ(settings.GetString("username"), "Nemo");
    EXPECT_EQ(settings.GetString("Sound"), "off");
    EXPECT_EQ(settings.GetInt("device_id"), 4711);
    EXPECT_EQ(credentials.Get("password"), "hunter2");
    EXPECT_EQ(credentials.Get("loginToken"), "token-1");
    // The secrets never reach the plain settings store, and settings never the credential store.
    EXPECT_FALSE(settings.HasKey("password"));
    EXPECT_FALSE(settings.HasKey("loginToken"));
    EXPECT_EQ(credentials.Get("username"), std::nullopt);

    EXPECT_EQ(remembered.Username(), "Nemo");
    EXPECT_EQ(remembered.Password(), "hunter2");
    EXPECT_EQ(remembered.LoginToken(), "token-1");
    EXPECT_TRUE(remembered.HasLoginToken());
}

TEST_F(RememberedSettingsTest, SoundIsOffOnlyForExactlyOff) {
    // Each row pairs a stored text with whether it counts as off. A capital, a leading or trailing
    // space, or even "no" leaves sound on.
    const std::vector<std::pair<std::string, bool>> table = {
        {"off", true},   {"Off", false}, {"OFF", false}, {" off", false},
        {"off ", false}, {"on", false},  {"", false},    {"no", false},
    };
    for (const auto& [text, off] : table) {
        // Written straight into the store, because SetSound only takes the On and Off switches and
        // could not produce the odd spellings.
        settings.SetString("Sound", text);
        EXPECT_EQ(remembered.IsSoundOff(), off) << '"' << text << '"';
    }
    settings.SetInt("Sound", 0); // a value of the wrong type reads as none: sound on
    EXPECT_FALSE(remembered.IsSoundOff());

    // SetSound has to write precisely the text that IsSoundOff compares with, so the two are
    // tested as a pair.
    remembered.SetSound(SoundSwitch::Off, SaveNow::Yes);
    EXPECT_TRUE(remembered.IsSoundOff());
    EXPECT_EQ(SavedText("Sound"), "off");
    remembered.SetSound(SoundSwitch::On, SaveNow::Yes);
    EXPECT_FALSE(remembered.IsSoundOff());
    EXPECT_EQ(SavedText("Sound"), "on");
}

TEST_F(RememberedSettingsTest, WritesAreSavedAtOnceOnlyWhereAsked) {
    // SaveNow::No changes the live value only: the save count stays 0 while the getter already
    // returns the new text.
    remembered.SetUsername("typed later", SaveNow::No);
    EXPECT_EQ(settings.SaveCount(), 0);
    EXPECT_EQ(remembered.Username(), "typed later"); // read back before any save

    remembered.SetUsername("Nemo", SaveNow::Yes);
    EXPECT_EQ(settings.SaveCount(), 1);
    // The count alone would not show the order. Saving before writing would also give 1, but would
    // persist "typed later" instead of "Nemo".
    EXPECT_EQ(SavedText("username"), "Nemo") << "the save comes after the write";

    remembered.SetSound(SoundSwitch::Off, SaveNow::No);
    EXPECT_EQ(settings.SaveCount(), 1);
    // The live value is "off" by now, but the last save came before it, so the saved copy has no
    // such key yet.
    EXPECT_EQ(SavedText("Sound"), std::nullopt);

    // SetDeviceId has no SaveNow argument and saves by itself, taking the count from 1 to 2.
    remembered.SetDeviceId(-12);
    EXPECT_EQ(settings.SaveCount(), 2);
    // Fatal, because at() below throws when the key is missing.
    ASSERT_TRUE(settings.Saved().count("device_id"));
    EXPECT_EQ(std::get<int>(settings.Saved().at("device_id")), -12);

    // The credential store persists each write on its own: one write each, no settings save.
    remembered.SetPassword("hunter2");
    remembered.SetLoginToken("token-1");
    EXPECT_EQ(credentials.WriteCount(), 2);
    EXPECT_EQ(settings.SaveCount(), 2);
}

TEST_F(RememberedSettingsTest, LogOutForgetsTheCredentialsButKeepsSoundAndDevice) {
    remembered.SetUsername("Nemo", SaveNow::Yes);
    remembered.SetPassword("hunter2");
    remembered.SetLoginToken("token-1");
    remembered.SetSound(SoundSwitch::Off, SaveNow::Yes);
    remembered.SetDeviceId(4711);
    // Both counts are taken after the setup, so the differences below measure ForgetCredentials
    // alone.
    const int savesBefore = settings.SaveCount();
    const int writesBefore = credentials.WriteCount();

    remembered.ForgetCredentials();

    EXPECT_EQ(remembered.Username(), "");
    EXPECT_EQ(remembered.Password(), "");
    EXPECT_EQ(remembered.LoginToken(), "") << "empty text is written, not the key removed";
    // HasLoginToken needs a token that is present and not empty. Asking LoginToken().has_value()
    // instead would treat a logged-out player as still having one.
    EXPECT_FALSE(remembered.HasLoginToken()) << "the next start attempts no token sign-in";
    // One save covers the name in the settings store, and two credential writes cover the password
    // and the token. Without the save, the old name would still be in the saved copy.
    EXPECT_EQ(settings.SaveCount(), savesBefore + 1);
    EXPECT_EQ(SavedText("username"), "");
    EXPECT_EQ(credentials.WriteCount(), writesBefore + 2);

    EXPECT_TRUE(remembered.IsSoundOff());
    EXPECT_EQ(SavedText("Sound"), "off");
    EXPECT_EQ(settings.GetInt("device_id"), 4711);
}

} // namespace
} // namespace bf
