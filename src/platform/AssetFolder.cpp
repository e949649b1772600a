#include "platform/AssetFolder.h"

#include "BuildConfig.h"

#include <algorithm>
#include <system_error>

namespace bf {

namespace {

// Whether the path lies inside the folder (both made absolute and normal first).
bool IsInside(const std::filesystem::path& path, const std::filesystem::path& folder) {
    if (folder.empty()) {
        return false;
    }
    const auto inner = std::filesystem::absolute(path).lexically_normal();
    const auto outer = std::filesystem::absolute(folder).lexically_normal();
    const auto [end, unused] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
    return end == outer.end();
}

} // namespace

bool AssetFolder::HoldsAssets(const std::filesystem::path& folder) {
    std::error_code error;
    return std::filesystem::is_directory(folder / "images", error) &&
           std::filesystem::is_directory(folder / "fonts", error);
}

AssetFolder::Found AssetFolder::Locate(const Places& places) {
    if (!places.given.empty()) {
        if (HoldsAssets(places.given)) {
            return {places.given, {}};
        }
        return {std::nullopt, "no assets (images/ and fonts/) in " + places.given.string() +
                                  ", the folder given by --assets"};
    }
    const auto installed =
        (places.executable.parent_path() / ".." / "share" / "brinefleet").lexically_normal();
    if (HoldsAssets(installed)) {
        return {installed, {}};
    }
    // The checkout's assets serve only a program that still stands in its build folder: a copy
    // elsewhere must not quietly depend on a checkout that may be gone or changed.
    if (IsInside(places.executable, places.buildFolder) && HoldsAssets(places.buildAssets)) {
        return {places.buildAssets, {}};
    }
    return {std::nullopt, "no assets found in " + installed.string() +
                              " (installed beside the program); give their folder with --assets DIR"};
}

AssetFolder::Places AssetFolder::ThisProgram(std::filesystem::path given) {
    std::error_code error;
    auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return {std::move(given), error ? std::filesystem::path() : executable, build::BuildDirectory,
            build::AssetsDirectory};
}

} // namespace bf
