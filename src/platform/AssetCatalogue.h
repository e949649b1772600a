#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace bf {

class Configuration;
class Log;

// Finds the file of an image or a sound by its name under the assets folder: images/<name>.svg or
// .png, sounds/<name>.wav or .ogg; a name that ends in one of its kind's extensions is a path under
// the assets folder as it stands ("music/level.ogg"). A name has letters, digits, '_', '-' and '.',
// and may go into sub-folders with '/', never above the assets folder. A name without a file is logged once,
// and the caller shows or plays its placeholder instead: a missing asset never stops the program.
class AssetCatalogue {
public:
    enum class Kind { Image, Sound };

    AssetCatalogue(std::filesystem::path root, Log& log);

    // The file of an image, or empty when there is none (see Resolve).
    std::string ImageFile(std::string_view name) { return Resolve(Kind::Image, name); }
    // The file of a sound, or empty when there is none.
    std::string SoundFile(std::string_view name) { return Resolve(Kind::Sound, name); }

    // The file of an asset, or empty when the name is not a valid name or has no file; the first
    // time a name comes back empty, one line is logged. Each name is looked up on disk once; the
    // answer is kept. Safe to call from any thread.
    std::string Resolve(Kind kind, std::string_view name);

    // Whether the name could name an asset (the characters above, no empty part, no "." or "..").
    static bool IsValidName(std::string_view name);

    const std::filesystem::path& Root() const { return root_; }

    // The folder the configuration names ("assets.dir"; the program sets it from AssetFolder), else
    // the checkout's assets folder the build was made from.
    static std::filesystem::path DefaultRoot(const Configuration& configuration);

private:
    std::filesystem::path root_;
    Log& log_;
    std::mutex mutex_;
    std::map<std::pair<Kind, std::string>, std::string> found_;
};

} // namespace bf
