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

// How many quarter turns clockwise (as seen, y down) an image's corners are from upright, when
// its edges run along the window's axes and it is not mirrored; -1 otherwise.
int QuarterTurns(const Vector2 (&c)[4]) {
    constexpr float Tolerance = 0.01f;
    const Vector2 across = c[1] - c[0];
    const Vector2 down = c[3] - c[0];
    const auto along = [&](Vector2 v, float x, float y) {
        return std::abs(v.x * y - v.y * x) < Tolerance * (std::abs(v.x) + std::abs(v.y) + 1) &&
               v.x * x + v.y * y > 0;
    };
    // The image's own down is its across turned a quarter clockwise, or it is mirrored.
    if (std::abs(across.x * down.x + across.y * down.y) > Tolerance * (across.Length() * down.Length() + 1) ||
        across.x * down.y - across.y * down.x <= 0) {
        return -1;
    }
    if (along(across, 1, 0)) {
        return 0;
    }
    if (along(across, 0, 1)) {
        return 1;
    }
    if (along(across, -1, 0)) {
        return 2;
    }
    if (along(across, 0, -1)) {
        return 3;
    }
    return -1;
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
      images_(renderer, log, std::move(resolver)) {
    SDL_RendererInfo info{};
    // The software renderer's window keeps its pixels from one frame to the next.
    software_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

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
        const int turns = QuarterTurns(command.corners);
        if (turns > 0) {
            // Drawn as the upright rectangle it covers, from a texture turned in its pixels.
            float left = command.corners[0].x;
            float right = left;
            float top = command.corners[0].y;
            float bottom = top;
            for (const auto& corner : command.corners) {
                left = std::min(left, corner.x);
                right = std::max(right, corner.x);
                top = std::min(top, corner.y);
                bottom = std::max(bottom, corner.y);
            }
            command.quarterTurns = turns;
            command.corners[0] = {left, top};
            command.corners[1] = {right, top};
            command.corners[2] = {right, bottom};
            command.corners[3] = {left, bottom};
        }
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

SdlRenderer::~SdlRenderer() {
    DropStill();
}

void SdlRenderer::DropStill() {
    if (still_ != nullptr) {
        SDL_DestroyTexture(still_);
        still_ = nullptr;
    }
    stillCount_ = 0;
    growRun_ = 0;
}

bool SdlRenderer::Draw(std::vector<Command> commands) {
    if (!force_ && commands == last_) {
        return false;
    }
    const bool forced = force_;
    force_ = false;
    const auto unchanged = static_cast<std::size_t>(
        std::mismatch(commands.begin(), commands.end(), last_.begin(), last_.end()).first - commands.begin());
    bool remake = false;
    const std::size_t still = StillToKeep(unchanged, remake);
    int width = 0;
    int height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    const bool windowHoldsLast = !forced && software_ && shownWidth_ == width && shownHeight_ == height;
    std::optional<SDL_Rect> changed;
    if (windowHoldsLast && still > 0 && !remake) {
        changed = ChangedArea(commands, unchanged, still, width, height);
    }
    if (changed && changed->w == 0) {
        // Nothing that shows changed: the window already holds this picture.
        last_ = std::move(commands);
        return false;
    }
    if (changed) {
        // Only the changed area is drawn again, over the picture the window still holds.
        SDL_RenderSetClipRect(renderer_, &*changed);
        SDL_RenderCopy(renderer_, still_, &*changed, &*changed);
        Run(commands, still, commands.size(), &*changed);
    } else if (still == 0) {
        ClearTarget();
        Run(commands, 0, commands.size());
    } else {
        if (remake) {
            // The still layers changed (or grew): draw them into the kept picture first.
            SDL_SetRenderTarget(renderer_, still_);
            ClearTarget();
            Run(commands, 0, still);
            SDL_SetRenderTarget(renderer_, nullptr);
        }
        SDL_RenderSetClipRect(renderer_, nullptr);
        SDL_RenderCopy(renderer_, still_, nullptr, nullptr);
        Run(commands, still, commands.size());
    }
    shownWidth_ = width;
    shownHeight_ = height;
    texts_.EndFrame();
    images_.EndFrame();
    last_ = std::move(commands);
    return true;
}

namespace {

// The window pixels a command may touch: its box, a little wider for a text line or image whose
// texture is a pixel or two off its measure, cut to its clip and to the window.
SDL_Rect Touched(const SdlRenderer::Command& command, int width, int height) {
    float left = command.corners[0].x;
    float right = left;
    float top = command.corners[0].y;
    float bottom = top;
    for (const auto& corner : command.corners) {
        left = std::min(left, corner.x);
        right = std::max(right, corner.x);
        top = std::min(top, corner.y);
        bottom = std::max(bottom, corner.y);
    }
    constexpr float Margin = 3;
    Rect area{left - Margin, top - Margin, right - left + 2 * Margin, bottom - top + 2 * Margin};
    if (command.clip) {
        area = area.Intersection(*command.clip);
    }
    area = area.Intersection({0, 0, static_cast<float>(width), static_cast<float>(height)});
    const int x0 = static_cast<int>(std::floor(area.x));
    const int y0 = static_cast<int>(std::floor(area.y));
    const int x1 = static_cast<int>(std::ceil(area.x + area.width));
    const int y1 = static_cast<int>(std::ceil(area.y + area.height));
    return {x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
}

void Grow(std::optional<SDL_Rect>& area, const SDL_Rect& more) {
    if (more.w <= 0 || more.h <= 0) {
        return;
    }
    if (!area) {
        area = more;
    } else {
        SDL_UnionRect(&*area, &more, &*area);
    }
}

} // namespace

std::optional<SDL_Rect> SdlRenderer::ChangedArea(const std::vector<Command>& commands, std::size_t unchanged,
                                                 std::size_t still, int width, int height) const {
    // The commands that differ lie between the same first ones and the same last ones of both
    // frames; outside the pixels they touch, now or before, both frames draw the same.
    std::size_t tail = 0;
    const std::size_t most = std::min(commands.size(), last_.size()) - unchanged;
    while (tail < most && commands[commands.size() - 1 - tail] == last_[last_.size() - 1 - tail]) {
        ++tail;
    }
    std::optional<SDL_Rect> area;
    for (std::size_t i = unchanged; i < commands.size() - tail; ++i) {
        Grow(area, Touched(commands[i], width, height));
    }
    for (std::size_t i = unchanged; i < last_.size() - tail; ++i) {
        Grow(area, Touched(last_[i], width, height));
    }
    if (!area) {
        return SDL_Rect{0, 0, 0, 0};
    }
    // Only plain rectangles are drawn cut to the area; anything else it reaches is drawn whole, so
    // the area grows to hold it (a scaled or turned copy cut short may sample its pixels otherwise).
    for (int pass = 0; pass < 8; ++pass) {
        bool grew = false;
        for (std::size_t i = still; i < commands.size(); ++i) {
            if (commands[i].kind == Command::Kind::Rectangle) {
                continue;
            }
            const SDL_Rect touched = Touched(commands[i], width, height);
            SDL_Rect inside{};
            if (SDL_IntersectRect(&touched, &*area, &inside) == SDL_TRUE &&
                (inside.w != touched.w || inside.h != touched.h)) {
                Grow(area, touched);
                grew = true;
            }
        }
        if (!grew) {
            // Worth it only while it is well under the whole window.
            if (static_cast<long>(area->w) * area->h * 2 > static_cast<long>(width) * height) {
                return std::nullopt;
            }
            return area;
        }
    }
    return std::nullopt;
}

std::size_t SdlRenderer::StillToKeep(std::size_t unchanged, bool& remake) {
    remake = false;
    int width = 0;
    int height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    if (!keepStillLayers || unchanged == 0 || width <= 0 || height <= 0 ||
        SDL_RenderTargetSupported(renderer_) == SDL_FALSE) {
        DropStill();
        return 0;
    }
    const bool valid = still_ != nullptr && stillCount_ > 0 && stillCount_ <= unchanged &&
                       stillWidth_ == width && stillHeight_ == height;
    if (valid) {
        // More stayed the same than is kept: after a while, keep that much (the fewest seen, so a
        // change that comes and goes above the kept layers does not remake the picture every frame).
        if (unchanged > stillCount_) {
            growTo_ = growRun_ == 0 ? unchanged : std::min(growTo_, unchanged);
            if (++growRun_ < GrowFrames) {
                return stillCount_;
            }
            stillCount_ = growTo_;
            remake = true;
        }
        growRun_ = 0;
        return stillCount_;
    }
    if (still_ == nullptr || stillWidth_ != width || stillHeight_ != height) {
        DropStill();
        // The window's own format, so blending into the picture works exactly as into the window.
        const Uint32 format = SDL_GetWindowPixelFormat(SDL_RenderGetWindow(renderer_));
        still_ = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_TARGET, width, height);
        if (still_ == nullptr) {
            return 0;
        }
        SDL_SetTextureBlendMode(still_, SDL_BLENDMODE_NONE);
        stillWidth_ = width;
        stillHeight_ = height;
    }
    // Kept from now on: the layers that stayed the same since the last frame.
    stillCount_ = unchanged;
    growRun_ = 0;
    remake = true;
    return stillCount_;
}

void SdlRenderer::ClearTarget() {
    const auto clear = ToSdl(clearColour);
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, clear.r, clear.g, clear.b, clear.a);
    SDL_RenderClear(renderer_);
}

void SdlRenderer::Run(const std::vector<Command>& commands, std::size_t begin, std::size_t end,
                      const SDL_Rect* area) {
    int width = 0;
    int height = 0;
    if (area != nullptr) {
        SDL_GetRendererOutputSize(renderer_, &width, &height);
    }
    std::optional<Rect> clip;
    bool first = true;
    for (std::size_t i = begin; i < end; ++i) {
        const Command& command = commands[i];
        if (area != nullptr) {
            const SDL_Rect touched = Touched(command, width, height);
            if (SDL_HasIntersection(&touched, area) == SDL_FALSE) {
                continue;
            }
        }
        if (first || command.clip != clip) {
            first = false;
            clip = command.clip;
            SDL_Rect cut{};
            if (clip) {
                const int left = static_cast<int>(std::lround(clip->x));
                const int top = static_cast<int>(std::lround(clip->y));
                cut = {left, top, static_cast<int>(std::lround(clip->x + clip->width)) - left,
                       static_cast<int>(std::lround(clip->y + clip->height)) - top};
                if (area != nullptr) {
                    SDL_IntersectRect(&cut, area, &cut);
                }
                SDL_RenderSetClipRect(renderer_, &cut);
            } else {
                SDL_RenderSetClipRect(renderer_, area);
            }
        }
        Execute(command);
    }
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
        const auto image = images_.Get(command.content, command.pixels, command.pixelsHigh,
                                       ToSdl(command.colour), command.quarterTurns);
        if (image.texture == nullptr) {
            // A missing image shows as a magenta box, plain to see and never a crash.
            Command placeholder = command;
            placeholder.colour = {1, 0, 1, 0.8f};
            FillQuad(placeholder);
            break;
        }
        CopyTexture(image.texture, command, image.tinted, image.spans);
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

void SdlRenderer::CopyTexture(SDL_Texture* texture, const Command& command, bool tinted,
                              const std::vector<SDL_Rect>* spans) {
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
            if (spans != nullptr) {
                // A mostly clear image: only the pieces that hold something are copied (a clear
                // pixel leaves what lies below as it was; SDL's blending may round a level apart
                // from one whole copy, so every frame draws such an image this same way).
                for (const auto& span : *spans) {
                    const SDL_Rect to{exact.x + span.x, exact.y + span.y, span.w, span.h};
                    SDL_RenderCopy(renderer_, texture, &span, &to);
                }
            } else {
                SDL_RenderCopy(renderer_, texture, nullptr, &exact);
            }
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
