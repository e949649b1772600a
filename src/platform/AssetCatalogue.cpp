/*
 * Turns an asset's kind and name into a file path, remembering each answer in found_. A name is
 * checked first, then expanded into candidate paths, and the first regular file wins. One mutex
 * covers the whole lookup, disk access included, so threads asking for the same name cause one
 * search and one log line.
 */
#include "platform/AssetCatalogue.h"

#include "BuildConfig.h"

#include "platform/Configuration.h"
#include "platform/Log.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

namespace bf {

namespace {

struct KindFiles {
    const char* folder;
    const char* word;
    std::array<const char*, 2> extensions;
};

// The order of the extensions is the order of preference: a bare image name finds .svg before
// .png.
KindFiles FilesOf(AssetCatalogue::Kind kind) {
    if (kind == AssetCatalogue::Kind::Image) {
        return {"images", "image", {".svg", ".png"}};
    }
    return {"sounds", "sound", {".wav", ".ogg"}};
}

// Taking unsigned char matters: std::isalnum is undefined for negative values other than EOF.
bool IsNameCharacter(unsigned char c) {
    return std::isalnum(c) != 0 || c == '_' || c == '-' || c == '.';
}

} // namespace

AssetCatalogue::AssetCatalogue(std::filesystem::path root, Log& log) : root_(std::move(root)), log_(log) {}

bool AssetCatalogue::IsValidName(std::string_view name) {
    if (name.empty()) {
        return false;
    }
    std::size_t start = 0;
    // With <=, "a/" gets a second pass at start 2, where the empty part refuses it.
    while (start <= name.size()) {
        const auto slash = name.find('/', start);
        const auto part = name.substr(start, slash == std::string_view::npos ? name.npos : slash - start);
        if (part.empty() || part == "." || part == ".." ||
            !std::all_of(part.begin(), part.end(), [](unsigned char c) { return IsNameCharacter(c); })) {
            return false;
        }
        if (slash == std::string_view::npos) {
            break;
        }
        start = slash + 1;
    }
    return true;
}

std::string AssetCatalogue::Resolve(Kind kind, std::string_view name) {
    std::lock_guard lock(mutex_);
    auto key = std::make_pair(kind, std::string(name));
    if (const auto known = found_.find(key); known != found_.end()) {
        return known->second;
    }
    const auto files = FilesOf(kind);
    std::string file;
    // Refusing a leading '/' also matters here, since joining an absolute path would discard
    // root_.
    if (IsValidName(name)) {
        // A name with its own extension is a path under the root ("sounds/splash.wav",
        // "music/level.ogg"); a bare one is looked for in the kind's folder with each extension.
        std::vector<std::filesystem::path> candidates;
        for (const char* extension : files.extensions) {
            if (key.second.ends_with(extension)) {
                // Replaces earlier guesses: the sound "boom.ogg" first adds sounds/boom.ogg.wav,
                // then matches .ogg and leaves only boom.ogg under the root.
                candidates = {root_ / key.second};
                break;
            }
            candidates.push_back(root_ / files.folder / (key.second + extension));
        }
        for (const auto& path : candidates) {
            // With an error code, an unreadable path counts as no file instead of throwing.
            std::error_code error;
            if (std::filesystem::is_regular_file(path, error)) {
                file = path.string();
                break;
            }
        }
    }
    if (file.empty()) {
        log_.Write(std::string("Assets: no ") + files.word + " file for \"" + key.second + "\" under " +
                   (root_ / files.folder).string() + "; a placeholder stands in for it");
    }
    // Empty answers are kept too, so a file added later stays unseen by this catalogue.
    found_.emplace(std::move(key), file);
    return file;
}

std::filesystem::path AssetCatalogue::DefaultRoot(const Configuration& configuration) {
    return configuration.GetString(Configuration::AssetsDirectory, build::AssetsDirectory);
}

} // namespace bf
