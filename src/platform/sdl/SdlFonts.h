#pragma once

#include <map>
#include <string>
#include <vector>

typedef struct _TTF_Font TTF_Font;

namespace bf {

// One font file opened at the pixel sizes asked for, each size opened once.
class SdlFonts {
public:
    // Opens the first file of the list that exists; throws std::runtime_error when none does.
    explicit SdlFonts(const std::vector<std::string>& candidates);
    ~SdlFonts();
    SdlFonts(const SdlFonts&) = delete;
    SdlFonts& operator=(const SdlFonts&) = delete;

    // The font at a size in pixels (at least 1), opened on first use.
    TTF_Font* AtSize(int pixels);

    const std::string& Path() const { return path_; }

    // The fonts shipped in the assets folder, then Debian's DejaVu Sans.
    static std::vector<std::string> DefaultCandidates(const std::string& assetsDirectory);

private:
    std::string path_;
    std::map<int, TTF_Font*> sizes_;
};

} // namespace bf
