#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace bf {

// Where the program's images, fonts and sounds are, looked for in one order: the folder given by
// --assets (or "assets.dir") when there is one, and then no other; else share/brinefleet beside the
// executable's folder (an installed program: bin/../share/brinefleet or games/../share/brinefleet);
// else, for a program run from its build folder, the checkout's assets folder. A folder counts when
// it holds the images and fonts folders.
class AssetFolder {
public:
    struct Places {
        // The folder the player named; empty when none.
        std::filesystem::path given;
        // The running program's executable (/proc/self/exe).
        std::filesystem::path executable;
        // The build folder and the checkout's assets folder the program was built with.
        std::filesystem::path buildFolder;
        std::filesystem::path buildAssets;
    };

    // The folder found, or the one-line reason there is none (naming where it looked).
    struct Found {
        std::optional<std::filesystem::path> folder;
        std::string problem;
    };

    static Found Locate(const Places& places);

    // The places of this program: the executable from /proc/self/exe, the build's folders.
    static Places ThisProgram(std::filesystem::path given);

    // Whether the folder holds what the program draws with (images/ and fonts/).
    static bool HoldsAssets(const std::filesystem::path& folder);
};

} // namespace bf
