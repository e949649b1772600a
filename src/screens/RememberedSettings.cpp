/*
 * Maps each remembered value to its key in one of two stores and supplies the default when nothing
 * usable is found. Nothing is cached: every read goes to the store, so separate short-lived
 * objects over the same stores agree. Settings writes need a Save to persist, which some setters
 * leave to the caller's choice; credential writes need none.
 */
#include "screens/RememberedSettings.h"

#include "platform/CredentialStore.h"
#include "platform/SettingsStore.h"

namespace bf {

RememberedSettings::Store RememberedSettings::StoreOf(std::string_view key) {
    return key == PasswordKey || key == LoginTokenKey ? Store::Credentials : Store::Settings;
}

RememberedSettings::RememberedSettings(SettingsStore& settings, CredentialStore& credentials)
    : settings_(settings), credentials_(credentials) {}

std::string RememberedSettings::Username() const {
    return settings_.GetString(UsernameKey).value_or("");
}

void RememberedSettings::SetUsername(std::string_view username, SaveNow saveNow) {
    settings_.SetString(UsernameKey, username);
    // With SaveNow::No the new name is already in the settings store, but it persists only with a
    // later Save, including one made by another setter here.
    if (saveNow == SaveNow::Yes) {
        settings_.Save();
    }
}

std::string RememberedSettings::Password() const {
    return credentials_.Get(PasswordKey).value_or("");
}

void RememberedSettings::SetPassword(std::string_view password) {
    credentials_.Set(PasswordKey, password);
}

std::optional<std::string> RememberedSettings::LoginToken() const {
    return credentials_.Get(LoginTokenKey);
}

bool RememberedSettings::HasLoginToken() const {
    const auto token = LoginToken();
    // Both tests are needed: ForgetCredentials writes an empty token instead of removing it, so a
    // token can be present and still be unusable.
    return token && !token->empty();
}

void RememberedSettings::SetLoginToken(std::string_view token) {
    credentials_.Set(LoginTokenKey, token);
}

std::string RememberedSettings::Language() const {
    const auto language = settings_.GetString(LanguageKey).value_or("");
    // SetLanguage stores its text unchecked, so the filter sits here: a stored "fr" reads back as
    // "system", as does a missing value.
    if (language == "en" || language == "de" || language == "es") {
        return language;
    }
    return std::string(SystemLanguage);
}

void RememberedSettings::SetLanguage(std::string_view language) {
    settings_.SetString(LanguageKey, language);
    settings_.Save();
}

std::string RememberedSettings::Sound() const {
    return settings_.GetString(SoundKey).value_or("");
}

bool RememberedSettings::IsSoundOff() const {
    // With nothing remembered the text is empty, which differs from "off", so sound counts as on
    // at a first start.
    return Sound() == SoundOffText;
}

void RememberedSettings::SetSound(SoundSwitch position, SaveNow saveNow) {
    settings_.SetString(SoundKey, position == SoundSwitch::Off ? SoundOffText : SoundOnText);
    if (saveNow == SaveNow::Yes) {
        settings_.Save();
    }
}

void RememberedSettings::SetDeviceId(int deviceId) {
    settings_.SetInt(DeviceIdKey, deviceId);
    settings_.Save();
}

void RememberedSettings::ForgetCredentials() {
    settings_.SetString(UsernameKey, "");
    credentials_.Set(PasswordKey, "");
    credentials_.Set(LoginTokenKey, "");
    // One Save after the credential writes covers the settings store, where only the user name
    // changed.
    settings_.Save();
}

} // namespace bf
