#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace bf {

class CredentialStore;
class SettingsStore;

// Whether a write to the settings store is persisted right away or at the store's next save.
enum class SaveNow { No, Yes };

// The position of the global sound switch as remembered under "Sound".
enum class SoundSwitch { On, Off };

// The values kept between runs, their keys, stores and defaults. "username", "Sound", "language" and
// "device_id" live in the settings store; "password" and "loginToken" in the credential store,
// which persists every write by itself.
class RememberedSettings {
public:
    // The keys, exactly as stored; keys are case-sensitive.
    static constexpr std::string_view UsernameKey = "username";
    static constexpr std::string_view PasswordKey = "password";
    static constexpr std::string_view LoginTokenKey = "loginToken";
    static constexpr std::string_view SoundKey = "Sound";
    static constexpr std::string_view DeviceIdKey = "device_id";
    // The language the texts are shown in: "system" (the locale's, also when none is remembered),
    // "en", "de" or "es".
    static constexpr std::string_view LanguageKey = "language";
    static constexpr std::string_view SystemLanguage = "system";

    // The two texts written under "Sound".
    static constexpr std::string_view SoundOnText = "on";
    static constexpr std::string_view SoundOffText = "off";

    // The store a key lives in.
    enum class Store { Settings, Credentials };

    // Which store holds the key; keys not listed above are settings.
    static Store StoreOf(std::string_view key);

    // Reads and writes through the two stores, which must outlive this object.
    RememberedSettings(SettingsStore& settings, CredentialStore& credentials);

    // The last typed user name; empty when none is remembered.
    std::string Username() const;

    // Remembers the user name, saving the settings store at once when asked.
    void SetUsername(std::string_view username, SaveNow saveNow);

    // The last typed password; empty when none is remembered.
    std::string Password() const;

    // Remembers the password in the credential store.
    void SetPassword(std::string_view password);

    // The remembered login token, or nothing when none was ever written (empty after log-out).
    std::optional<std::string> LoginToken() const;

    // Whether a token sign-in should be tried: a token is remembered and it is not empty.
    bool HasLoginToken() const;

    // Remembers the login token in the credential store.
    void SetLoginToken(std::string_view token);

    // The text under "Sound"; empty when none is remembered.
    std::string Sound() const;

    // Whether the remembered sound switch is off: only the exact text "off" means off.
    bool IsSoundOff() const;

    // Writes "on" or "off" under "Sound", saving the settings store at once when asked.
    void SetSound(SoundSwitch position, SaveNow saveNow);

    // The remembered language choice; "system" when none or an unknown one is remembered.
    std::string Language() const;

    // Remembers the language choice and saves at once.
    void SetLanguage(std::string_view language);

    // Remembers the device identifier from the device registration and saves at once.
    void SetDeviceId(int deviceId);

    // Log-out: writes empty text under "username", "password" and "loginToken" and saves at once;
    // "Sound" and "device_id" stay as they are.
    void ForgetCredentials();

private:
    SettingsStore& settings_;
    CredentialStore& credentials_;
};

} // namespace bf
