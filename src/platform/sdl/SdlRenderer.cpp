#include "platform/sdl/SdlRenderer.h"

#include "platform/Camera.h"
#include "platform/Displays.h"
#include "platform/Screen.h"
#include "platform/TextMetrics.h"
#include "platform/sdl/SdlFonts.h"
#include "platform/sdl/SdlTextMetrics.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace bf {

namespace {

SDL_Color ToSdl(Colour colour) {
    const auto channel = [](float value) {
        return static_cast<Uint8>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255));
    };
    return {channel(colour.r), channel(colour.g), channel(colour.b), channel(colour.a)};
}

float Distance(Vector2 a, Vector2 b) {
    return (a - b).Length();
}

// Whether a quad's edges run along the window's axes (no rotation), so a plain rectangle serves.
bool AxisAligned(const Vector2 (&c)[4]) {
    constexpr float Tolerance = 0.01f;
    return std::abs(c[0].y - c[1].y) < Tolerance && std::abs(c[0].x - c[3].x) < Tolerance &&
           std::abs(c[2].y - c[3].y) < Tolerance && std::abs(c[1].x - c[2].x) < Tolerance &&
           c[1].x >= c[0].x && c[3].y >= c[0].y;
}

SDL_FRect Bounds(const Vector2 (&c)[4]) {
    return {c[0].x, c[0].y, c[1].x - c[0].x, c[3].y - c[0].y};
}

// The window pixel (top-left origin) where a scene point is seen.
Vector2 ToWindow(const Camera& camera, Vector3 world) {
    const auto screen = camera.WorldToScreen(world);
    return {screen.x, static_cast<float>(camera.GetScreen().height) - screen.y};
}

// The four corners of a rectangle of an item's local plane, from its top-left corner clockwise.
void Corners(const Camera& camera, const Affine& placement, float left, float top, float right, float bottom,
             Vector2 (&out)[4]) {
    out[0] = ToWindow(camera, placement.Apply({left, top, 0}));
    out[1] = ToWindow(camera, placement.Apply({right, top, 0}));
    out[2] = ToWindow(camera, placement.Apply({right, bottom, 0}));
    out[3] = ToWindow(camera, placement.Apply({left, bottom, 0}));
}

// A scroll view's scene rectangle as a rectangle of window pixels (x, y of its top-left corner),
// cut to the window: a view without a width reaches a billion units to each side, which whole pixels
// cannot hold.
Rect ToWindow(const Camera& camera, const Rect& scene) {
    const auto topLeft = ToWindow(camera, Vector3{scene.x, scene.y + scene.height, 0});
    const auto bottomRight = ToWindow(camera, Vector3{scene.x + scene.width, scene.y, 0});
    const auto& screen = camera.GetScreen();
    const float left = std::clamp(topLeft.x, 0.0f, static_cast<float>(screen.width));
    const float right = std::clamp(bottomRight.x, left, static_cast<float>(screen.width));
    const float top = std::clamp(topLeft.y, 0.0f, static_cast<float>(screen.height));
    const float bottom = std::clamp(bottomRight.y, top, static_cast<float>(screen.height));
    return {left, top, right - left, bottom - top};
}

} // namespace

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, SdlFonts& fonts, const TextMetrics& metrics, Log& log,
                         SdlImageCache::Resolver resolver)
    : renderer_(renderer), fonts_(fonts), metrics_(metrics), texts_(renderer, fonts),
      images_(renderer, log, std::move(resolver)) {}

void SdlRenderer::Draw(const DrawList& list, const Camera& camera) {
    drew_ = Draw(Commands(list, camera));
}

std::vector<SdlRenderer::Command> SdlRenderer::Commands(const DrawList& list, const Camera& camera) const {
    std::vector<Command> commands;
    commands.reserve(list.Displays().size());
    for (const auto& item : list.Displays()) {
        const auto* display = item.display;
        if (display == nullptr || display->colour.a <= 0) {
            continue;
        }
        const auto first = commands.size();
        if (const auto* image = dynamic_cast<const ImageDisplay*>(display)) {
            AddImage(item, *image, camera, commands);
        } else if (const auto* text = dynamic_cast<const TextDisplay*>(display)) {
            AddText(item, *text, camera, commands);
        }
        if (item.clip) {
            const auto clip = ToWindow(camera, *item.clip);
            for (auto i = first; i < commands.size(); ++i) {
                commands[i].clip = clip;
            }
        }
    }
    return commands;
}

void SdlRenderer::AddImage(const DrawList::Item& item, const ImageDisplay& image, const Camera& camera,
                           std::vector<Command>& out) const {
    Command command;
    const auto size = image.Size();
    Corners(camera, item.placement, -size.x / 2, size.y / 2, size.x / 2, -size.y / 2, command.corners);
    command.colour = image.DrawnColour();
    if (!image.image.empty()) {
        command.kind = Command::Kind::Image;
        command.content = image.image;
        command.pixels = static_cast<int>(std::lround(Distance(command.corners[0], command.corners[1])));
        command.pixelsHigh = static_cast<int>(std::lround(Distance(command.corners[1], command.corners[2])));
    } else {
        command.kind =
            image.shape == ImageDisplay::Shape::Ellipse ? Command::Kind::Ellipse : Command::Kind::Rectangle;
    }
    out.push_back(std::move(command));
}

void SdlRenderer::AddText(const DrawList::Item& item, const TextDisplay& text, const Camera& camera,
                          std::vector<Command>& out) const {
    if (text.text.empty() || text.fontSize <= 0) {
        return;
    }
    const float size = text.fontSize;
    const float pitch = metrics_.LineHeight(size);
    // A line's drawn box is the font's height; the pitch between lines may be a little more.
    const float glyphHeight =
        static_cast<float>(TTF_FontHeight(fonts_.AtSize(SdlTextMetrics::ReferencePixels))) * size /
        SdlTextMetrics::ReferencePixels;
    const auto lines = metrics_.Wrap(text.text, size, text.wrapWidth);
    // The block of lines is centred on the object, as wide as the wrap width (or the widest line);
    // each line is aligned inside it.
    float top = pitch * static_cast<float>(lines.size()) / 2;
    float box = text.wrapWidth;
    if (box <= 0) {
        for (const auto& line : lines) {
            box = std::max(box, metrics_.Width(line, size));
        }
    }
    for (const auto& line : lines) {
        if (!line.empty()) {
            const float width = metrics_.Width(line, size);
            float left = -width / 2;
            if (text.align == TextDisplay::Align::Left) {
                left = -box / 2;
            } else if (text.align == TextDisplay::Align::Right) {
                left = box / 2 - width;
            }
            Command command;
            command.kind = Command::Kind::TextLine;
            command.content = line;
            command.colour = text.DrawnColour();
            Corners(camera, item.placement, left, top, left + width, top - glyphHeight, command.corners);
            const float pixelHeight = Distance(command.corners[0], command.corners[3]);
            command.pixels = static_cast<int>(std::lround(pixelHeight * size / glyphHeight));
            if (command.pixels > 0) {
                out.push_back(std::move(command));
            }
        }
        top -= pitch;
    }
}

bool SdlRenderer::Draw(std::vector<Command> commands) {
    if (!force_ && commands == last_) {
        return false;
    }
    force_ = false;
    const auto clear = ToSdl(clearColour);
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, clear.r, clear.g, clear.b, clear.a);
    SDL_RenderClear(renderer_);
    std::optional<Rect> clip;
    for (const auto& command : commands) {
        if (command.clip != clip) {
            clip = command.clip;
            if (clip) {
                const int left = static_cast<int>(std::lround(clip->x));
                const int top = static_cast<int>(std::lround(clip->y));
                const SDL_Rect area{left, top, static_cast<int>(std::lround(clip->x + clip->width)) - left,
                                    static_cast<int>(std::lround(clip->y + clip->height)) - top};
                SDL_RenderSetClipRect(renderer_, &area);
            } else {
                SDL_RenderSetClipRect(renderer_, nullptr);
            }
        }
        Execute(command);
    }
    texts_.EndFrame();
    images_.EndFrame();
    last_ = std::move(commands);
    return true;
}

void SdlRenderer::Present() {
    SDL_RenderPresent(renderer_);
}

void SdlRenderer::Execute(const Command& command) {
    switch (command.kind) {
    case Command::Kind::Rectangle:
        FillQuad(command);
        break;
    case Command::Kind::Ellipse:
        FillEllipse(command);
        break;
    case Command::Kind::Image: {
        const auto image =
            images_.Get(command.content, command.pixels, command.pixelsHigh, ToSdl(command.colour));
        if (image.texture == nullptr) {
            // A missing image shows as a magenta box, plain to see and never a crash.
            Command placeholder = command;
            placeholder.colour = {1, 0, 1, 0.8f};
            FillQuad(placeholder);
            break;
        }
        CopyTexture(image.texture, command, image.tinted);
        break;
    }
    case Command::Kind::TextLine: {
        const auto line = texts_.Get(command.content, command.pixels);
        if (line.texture != nullptr) {
            CopyTexture(line.texture, command, false);
        }
        break;
    }
    }
}

void SdlRenderer::FillQuad(const Command& command) {
    const auto colour = ToSdl(command.colour);
    if (AxisAligned(command.corners)) {
        const auto rect = Bounds(command.corners);
        // An opaque rectangle is a plain fill, several times faster in software than a blended one
        // (a screen's background alone took most of a frame at 1080x1920).
        SDL_SetRenderDrawBlendMode(renderer_, colour.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer_, colour.r, colour.g, colour.b, colour.a);
        SDL_RenderFillRectF(renderer_, &rect);
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        return;
    }
    SDL_Vertex vertices[4];
    for (int i = 0; i < 4; ++i) {
        vertices[i] = {{command.corners[i].x, command.corners[i].y}, colour, {0, 0}};
    }
    const int indices[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(renderer_, nullptr, vertices, 4, indices, 6);
}

void SdlRenderer::FillEllipse(const Command& command) {
    // A fan of triangles around the centre, through the midpoints of the quad's sides.
    constexpr int Segments = 40;
    const auto colour = ToSdl(command.colour);
    const auto& c = command.corners;
    const Vector2 centre = (c[0] + c[2]) * 0.5f;
    const Vector2 halfX = (c[1] - c[0]) * 0.5f;
    const Vector2 halfY = (c[3] - c[0]) * 0.5f;
    SDL_Vertex vertices[Segments + 1];
    int indices[Segments * 3];
    vertices[0] = {{centre.x, centre.y}, colour, {0, 0}};
    for (int i = 0; i < Segments; ++i) {
        const float angle = 2 * std::numbers::pi_v<float> * static_cast<float>(i) / Segments;
        const Vector2 point = centre + halfX * std::cos(angle) + halfY * std::sin(angle);
        vertices[i + 1] = {{point.x, point.y}, colour, {0, 0}};
        indices[i * 3] = 0;
        indices[i * 3 + 1] = i + 1;
        indices[i * 3 + 2] = (i + 1) % Segments + 1;
    }
    SDL_RenderGeometry(renderer_, nullptr, vertices, Segments + 1, indices, Segments * 3);
}

void SdlRenderer::CopyTexture(SDL_Texture* texture, const Command& command, bool tinted) {
    const auto colour = tinted ? SDL_Color{255, 255, 255, 255} : ToSdl(command.colour);
    if (AxisAligned(command.corners)) {
        SDL_SetTextureColorMod(texture, colour.r, colour.g, colour.b);
        SDL_SetTextureAlphaMod(texture, colour.a);
        const auto rect = Bounds(command.corners);
        int width = 0;
        int height = 0;
        SDL_QueryTexture(texture, nullptr, nullptr, &width, &height);
        // A texture made at the size it is drawn is copied pixel for pixel, centred on its place
        // (a rendered line may be a pixel wider or narrower than measured): a plain copy is several
        // times faster than a scaled one.
        if (std::abs(rect.w - static_cast<float>(width)) <= 2 &&
            std::abs(rect.h - static_cast<float>(height)) <= 2) {
            const SDL_Rect exact{
                static_cast<int>(std::lround(rect.x + (rect.w - static_cast<float>(width)) / 2)),
                static_cast<int>(std::lround(rect.y + (rect.h - static_cast<float>(height)) / 2)), width,
                height};
            SDL_RenderCopy(renderer_, texture, nullptr, &exact);
        } else {
            SDL_RenderCopyF(renderer_, texture, nullptr, &rect);
        }
        return;
    }
    // A turned image: two textured triangles whose vertices carry the tint.
    SDL_SetTextureColorMod(texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(texture, 255);
    const SDL_FPoint uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    SDL_Vertex vertices[4];
    for (int i = 0; i < 4; ++i) {
        vertices[i] = {{command.corners[i].x, command.corners[i].y}, colour, uv[i]};
    }
    const int indices[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(renderer_, texture, vertices, 4, indices, 6);
}

} // namespace bf
