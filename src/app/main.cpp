// The Brinefleet desktop program: the client's scene in an SDL window.

#include "BuildConfig.h"
#include "app/GameScene.h"
#include "app/InviteLinkPaste.h"
#include "app/InviteQuestion.h"
#include "app/ServerProfiles.h"
#include "common/InviteLink.h"
#include "platform/AdsSdk.h"
#include "platform/AssetFolder.h"
#include "platform/Configuration.h"
#include "platform/ConfiguredSocialSignIn.h"
#include "platform/FileSettingsStore.h"
#include "platform/Random.h"
#include "platform/RotatingFileLog.h"
#include "platform/Scene.h"
#include "platform/SecretServiceCredentialStore.h"
#include "platform/StreamLog.h"
#include "platform/TeeLog.h"
#include "platform/Translation.h"
#include "platform/UserConfigDirectory.h"
#include "platform/WindowGeometry.h"
#include "platform/sdl/SdlFrameLoop.h"
#include "platform/sdl/SdlPlatform.h"
#include "platform/sdl/SdlUrlOpener.h"
#include "screens/RememberedSettings.h"
#include "sound/ClipSynth.h"

#include <CLI/CLI.hpp>
#include <SDL.h>

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Arguments {
    std::string configFile;
    std::string assetsFolder;
    std::string logFile;
    std::string inviteLink;
    std::vector<std::string> sets;
    bool fullScreen = false;
};

// Reads the configuration: the build's values, the user's file, the server profile that file
// chooses, the file named by --config, then each --set in order.
bf::Configuration ReadConfiguration(const Arguments& arguments, bf::Log& log) {
    auto configuration = bf::Configuration::Defaults();
    configuration.LoadFile(bf::Configuration::DefaultFilePath(), log);
    bf::ServerProfiles(bf::UserConfigDirectory()).Apply(configuration, log);
    std::vector<std::string> rest;
    if (!arguments.configFile.empty()) {
        rest.insert(rest.end(), {"--config", arguments.configFile});
    }
    for (const auto& pair : arguments.sets) {
        rest.insert(rest.end(), {"--set", pair});
    }
    configuration.ApplyArguments(rest, log);
    return configuration;
}

// A profile ("app.profile", letters, digits, "-" and "_") keeps a second player's remembered sign-in
// apart on a shared machine: its own settings file and its own credential items. Empty: the default.
std::string Profile(const bf::Configuration& configuration, bf::Log& log) {
    const std::string profile = configuration.GetString("app.profile");
    for (const char c : profile) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') {
            log.Write("Configuration: ignoring app.profile, which may hold only letters, digits, - and _");
            return {};
        }
    }
    return profile;
}

std::filesystem::path SettingsFile(const std::string& profile) {
    const auto path = bf::FileSettingsStore::DefaultFilePath();
    return profile.empty() ? path : path.parent_path() / (path.filename().string() + "-" + profile);
}

bf::SecretServiceCredentialStore::Options CredentialOptions(const std::string& profile) {
    bf::SecretServiceCredentialStore::Options options;
    if (!profile.empty()) {
        options.schemaName += "." + profile;
    }
    return options;
}

// The assets folder (see AssetFolder): --assets, else "assets.dir" from a configuration file, else
// the installed or build folder. Answers false, having said why in one line, when there is none.
bool FindAssets(const Arguments& arguments, bf::Configuration& configuration) {
    std::string given = arguments.assetsFolder;
    if (given.empty()) {
        given = configuration.GetString(bf::Configuration::AssetsDirectory);
    }
    const auto found = bf::AssetFolder::Locate(bf::AssetFolder::ThisProgram(given));
    if (!found.folder) {
        std::cerr << "brinefleet: " << found.problem << '\n';
        return false;
    }
    configuration.Set(bf::Configuration::AssetsDirectory, found.folder->string());
    return true;
}

// Asks whether to join the invite's server: in a dialog, else on the terminal when there is one.
// Answers nothing when it could not ask.
std::optional<bool> AskToJoin(const bf::InviteLink& invite) {
    const std::string text = bf::InviteQuestion::Text(invite, bf::InviteQuestion::Layout::Dialog);
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, bf::Tr("Cancel")},
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, bf::Tr("Join")},
    };
    const std::string title = bf::InviteQuestion::Title(invite);
    const SDL_MessageBoxData box{
        SDL_MESSAGEBOX_INFORMATION, nullptr, title.c_str(), text.c_str(), 2, buttons, nullptr};
    int pressed = -1;
    if (SDL_ShowMessageBox(&box, &pressed) == 0) {
        return pressed == 1;
    }
    if (::isatty(STDIN_FILENO) == 0) {
        return std::nullopt;
    }
    std::cout << text << "\n" << title << " [y/N] " << std::flush;
    std::string answer;
    std::getline(std::cin, answer);
    return answer == "y" || answer == "Y" || answer == "yes";
}

// Adds the server of an invite link as the chosen profile once the player agrees. Answers the
// program's exit code when it should stop here.
std::optional<int> Join(const std::string& link, bf::Log& log) {
    std::string problem;
    const auto invite = bf::InviteLink::Parse(link, &problem);
    if (!invite) {
        std::cerr << "brinefleet: not an invite link: " << problem << '\n';
        return 2;
    }
    const auto agreed = AskToJoin(*invite);
    if (!agreed) {
        std::cerr << "brinefleet: cannot ask whether to join " << invite->name
                  << " (no dialog, no terminal); nothing was added\n";
        return EXIT_FAILURE;
    }
    if (!*agreed) {
        log.Write("Invite: not joining " + invite->name);
        return EXIT_SUCCESS;
    }
    if (!bf::ServerProfiles(bf::UserConfigDirectory()).Join(*invite, problem, log)) {
        std::cerr << "brinefleet: cannot add " << invite->name << ": " << problem << '\n';
        return EXIT_FAILURE;
    }
    return std::nullopt;
}

int Run(const Arguments& arguments) {
    // Every line goes to the terminal and to the log file.
    bf::StreamLog terminal;
    bf::RotatingFileLog file({arguments.logFile});
    bf::TeeLog log(terminal, file);
    if (!file.IsOpen()) {
        terminal.Write("Log: " + file.Problem() + "; the log goes to the terminal only");
    }
    auto configuration = ReadConfiguration(arguments, log);
    if (!FindAssets(arguments, configuration)) {
        return EXIT_FAILURE;
    }
    // The texts are in the locale's language until the settings say otherwise.
    const auto catalogues = bf::Translation::ThisProgramsFolder();
    if (!catalogues) {
        log.Write("Translations: no catalogues beside the program or in its build folder; texts in English");
    }
    bf::Translation::Use(catalogues.value_or(""), bf::RememberedSettings::SystemLanguage);
    // SDL starts before the stores: the credential store's worker thread connects to D-Bus at once,
    // and SDL's start (which loads the X11 libraries) takes a third longer beside it.
    bf::SdlContext sdl;
    // The question goes in a dialog of the video driver SDL has just started.
    if (!arguments.inviteLink.empty()) {
        if (const auto exitCode = Join(arguments.inviteLink, log)) {
            return *exitCode;
        }
        // Read again, now with the joined server's profile.
        configuration = ReadConfiguration(arguments, log);
        FindAssets(arguments, configuration);
    }
    bf::Random random;
    bf::SdlUrlOpener urlOpener(log);
    bf::NullAdsSdk ads;
    const std::string profile = Profile(configuration, log);
    bf::FileSettingsStore settings(SettingsFile(profile), log);
    bf::SecretServiceCredentialStore credentials(log, CredentialOptions(profile));
    bf::Translation::Use(catalogues.value_or(""), bf::RememberedSettings(settings, credentials).Language());
    log.Write("Texts in " + bf::Translation::Current() + " (language setting: " + bf::Translation::Chosen() +
              ")");
    bf::ConfiguredSocialSignIn socialSignIn(configuration);

    bf::SdlPlatform::Options options;
    options.window.fullScreen = arguments.fullScreen;
    options.window.remembered = bf::WindowGeometry::Read(settings);
    options.window.accelerated = configuration.GetInt("video.accelerated", 0) != 0;
    // Every sound is made in code the first time it plays.
    options.clips = [](const std::string& clip) { return bf::ClipSynth::Synthesise(clip).samples; };
    bf::SdlPlatform platform(
        sdl, options, {log, random, urlOpener, ads, configuration, settings, credentials, socialSignIn});
    log.Write("Brinefleet " + configuration.GetString(bf::Configuration::Version) + " on " +
              bf::SdlContext::VideoDriver() + " (" + platform.window.RendererName() + " renderer, " +
              platform.audio.Driver() + " audio)");
    {
        bf::Scene scene(platform.Services());
        std::optional<bf::GameScene> game;
        game.emplace(scene);
        // A link pasted on the start screen is joined as one given on the command line: the
        // configuration is read again from all its sources, now with the new profile.
        game->Start->Invite.reloadConfiguration = [&] {
            configuration = ReadConfiguration(arguments, log);
            FindAssets(arguments, configuration);
        };
        bf::SdlFrameLoop loop(platform, scene);
        // The start-up benchmark waits for this line.
        if (const char* report = std::getenv("BRINEFLEET_REPORT_FIRST_FRAME");
            report != nullptr && *report == '1') {
            loop.onFirstFrame = [] { std::printf("first frame\n"), std::fflush(stdout); };
        }
        loop.Run();
        game.reset();
    }
    // The remembered settings, with where the window was, are written before the program ends; the
    // stores' destructors wait for their writes.
    platform.window.Geometry().Write(settings);
    settings.Save();
    return EXIT_SUCCESS;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Brinefleet: a naval battle game for two players"};
    app.set_version_flag("--version", std::string("Brinefleet ") + bf::build::Version);
    Arguments arguments;
    app.add_option("--config", arguments.configFile,
                   "Read configuration values (key = value lines) from this file")
        ->check(CLI::ExistingFile);
    app.add_option("--set", arguments.sets, "Set a configuration value, as key=value (repeatable)")
        ->each([](const std::string& pair) {
            if (pair.find('=') == std::string::npos) {
                throw CLI::ValidationError("--set", "expects key=value, got " + pair);
            }
        });
    app.add_option("--assets", arguments.assetsFolder,
                   "Folder of the images, fonts and sounds [default: ../share/brinefleet beside the "
                   "program, else the checkout's assets for a program in its build folder]");
    arguments.logFile = bf::RotatingFileLog::DefaultFilePath().string();
    app.add_option("--log-file", arguments.logFile,
                   "Write the log here as well as to the terminal (kept to 1 MiB, one old copy as FILE.1)")
        ->capture_default_str();
    app.add_option("link", arguments.inviteLink,
                   "An invite link (brinefleet://join?...): shows the server's name and thumbprint and, once "
                   "you agree, adds it as a profile and plays on it");
    app.add_flag("--fullscreen", arguments.fullScreen, "Start in full screen (F11 toggles it)");
    CLI11_PARSE(app, argc, argv);
    try {
        return Run(arguments);
    } catch (const std::exception& error) {
        std::cerr << "brinefleet: " << error.what() << '\n';
        return EXIT_FAILURE;
    }
}
