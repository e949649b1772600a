// Draws an SVG icon as PNG files of the given square sizes, for the icon theme's fixed-size folders.
// Usage: rasterise-icon ICON.svg OUTPUT_FOLDER SIZE... (writes OUTPUT_FOLDER/<SIZE>.png)
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: rasterise-icon ICON.svg OUTPUT_FOLDER SIZE...\n");
        return 2;
    }
    for (int i = 3; i < argc; ++i) {
        const int size = std::stoi(argv[i]);
        SDL_RWops* file = SDL_RWFromFile(argv[1], "rb");
        SDL_Surface* surface = file != nullptr ? IMG_LoadSizedSVG_RW(file, size, size) : nullptr;
        if (file != nullptr) {
            SDL_RWclose(file);
        }
        const std::string output = std::string(argv[2]) + "/" + argv[i] + ".png";
        if (surface == nullptr || IMG_SavePNG(surface, output.c_str()) != 0) {
            std::fprintf(stderr, "rasterise-icon: %s: %s\n", output.c_str(), SDL_GetError());
            return 1;
        }
        SDL_FreeSurface(surface);
    }
    return 0;
}
