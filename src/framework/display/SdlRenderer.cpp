#include "framework/display/SdlRenderer.h"

#include <cmath>
#include <cstddef>
#include <unordered_set>
#include <utility>

#include <SDL_image.h>

#include "framework/core/Log.h"
#include "framework/display/SoftwareBlend.h"

namespace fw {

// The SDL texture of one source on one renderer. On a software renderer the texture holds the
// source's pixels (they are one copy); they go back to the source when the texture goes first.
class SdlTextureHandle : public TextureSource::Handle {
 public:
  SdlTextureHandle(const TextureSource* source, std::weak_ptr<TextureRegistry> registry,
                   SDL_Texture* texture);
  ~SdlTextureHandle() override;
  // Before the renderer goes: shared pixels back to the source; the texture is the renderer's.
  void detach();

  const TextureSource* source;
  SDL_Renderer* renderer = nullptr;
  std::weak_ptr<TextureRegistry> registry;
  SDL_Texture* texture;
  bool shared = false;  // the source's surface lies over this texture's pixels
  uint64_t version = 0;
  SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
  uint32_t modulation = 0xFFFFFFFF;  // colour and alpha mod last set, 0xAARRGGBB
};

// The textures a renderer has made, so that the ones holding a source's pixels give them back
// before the renderer goes.
struct TextureRegistry {
  SDL_Renderer* renderer;
  std::unordered_set<SdlTextureHandle*> handles;
};

SdlTextureHandle::SdlTextureHandle(const TextureSource* source,
                                   std::weak_ptr<TextureRegistry> registry, SDL_Texture* texture)
    : source(source), registry(std::move(registry)), texture(texture) {
  if (auto r = this->registry.lock()) {
    renderer = r->renderer;
    r->handles.insert(this);
  }
}

SdlTextureHandle::~SdlTextureHandle() {
  auto r = registry.lock();
  if (!r) return;  // a destroyed renderer took its textures with it
  r->handles.erase(this);
  // A source that lives on (drawn by another renderer now) keeps its pixels.
  if (shared && !source->isDying()) source->ownPixels();
  SDL_DestroyTexture(texture);
}

void SdlTextureHandle::detach() {
  if (shared) source->ownPixels();
  shared = false;
  registry.reset();
}

namespace {

static_assert(sizeof(Vertex) == sizeof(SDL_Vertex), "Vertex must match SDL_Vertex");
static_assert(offsetof(Vertex, r) == offsetof(SDL_Vertex, color), "Vertex colour offset");
static_assert(offsetof(Vertex, u) == offsetof(SDL_Vertex, tex_coord), "Vertex uv offset");

SDL_BlendMode sdlBlend(BlendMode mode) {
  return mode == BlendMode::Add ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
}

bool isQuadIndices(const int* indices, int numIndices, int numVertices) {
  if (numIndices != numVertices / 4 * 6 || numVertices % 4 != 0) return false;
  for (int q = 0; q < numVertices / 4; ++q) {
    const int* i = indices + q * 6;
    int b = q * 4;
    if (i[0] != b || i[1] != b + 1 || i[2] != b + 2 || i[3] != b + 1 || i[4] != b + 3 ||
        i[5] != b + 2) {
      return false;
    }
  }
  return true;
}

void setBlend(SDL_Texture* texture, SdlTextureHandle* handle, SDL_BlendMode mode) {
  if (handle->blend == mode) return;
  SDL_SetTextureBlendMode(texture, mode);
  handle->blend = mode;
}

void setModulation(SDL_Texture* texture, SdlTextureHandle* handle, uint32_t argb) {
  if (handle->modulation == argb) return;
  SDL_SetTextureColorMod(texture, (argb >> 16) & 255, (argb >> 8) & 255, argb & 255);
  SDL_SetTextureAlphaMod(texture, argb >> 24);
  handle->modulation = argb;
}

}  // namespace

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, SDL_Surface* offscreen)
    : renderer_(renderer),
      textures_(std::make_shared<TextureRegistry>(TextureRegistry{renderer, {}})),
      offscreen_(offscreen) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer_, &info) == 0) {
    software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  }
}

SdlRenderer::~SdlRenderer() {
  // The SDL renderer still lives here and frees the textures itself when it goes; what they
  // hold of the sources is copied back now.
  for (SdlTextureHandle* handle : std::exchange(textures_->handles, {})) handle->detach();
}

int SdlRenderer::outputWidth() const {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  return w;
}

int SdlRenderer::outputHeight() const {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  return h;
}

SDL_Surface* SdlRenderer::drawnSurface() const {
  if (!software_) return nullptr;
  if (offscreen_) return offscreen_;
  // A software window's renderer draws into the window's own surface.
  SDL_Window* window = SDL_RenderGetWindow(renderer_);
  return window ? SDL_GetWindowSurface(window) : nullptr;
}

void SdlRenderer::beginFrame(uint32_t rgb) {
  surface_ = drawnSurface();
  if (!softwareBlend::canDrawOnto(surface_)) surface_ = nullptr;
  clip_.reset();
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, (rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255, 255);
  SDL_RenderClear(renderer_);
}

void SdlRenderer::beginPartialFrame(uint32_t rgb, const std::vector<Rect>& areas) {
  surface_ = drawnSurface();
  if (!softwareBlend::canDrawOnto(surface_)) surface_ = nullptr;
  clip_.reset();
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, (rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255, 255);
  for (const Rect& a : areas) {
    SDL_Rect rect{static_cast<int>(a.x), static_cast<int>(a.y), static_cast<int>(a.width),
                  static_cast<int>(a.height)};
    SDL_RenderFillRect(renderer_, &rect);
  }
}

void SdlRenderer::setClip(const std::optional<Rect>& pixels) {
  if (!pixels) {
    clip_.reset();
    SDL_RenderSetClipRect(renderer_, nullptr);
    return;
  }
  int x0 = static_cast<int>(std::floor(pixels->x)), y0 = static_cast<int>(std::floor(pixels->y));
  int x1 = static_cast<int>(std::ceil(pixels->right()));
  int y1 = static_cast<int>(std::ceil(pixels->bottom()));
  SDL_Rect rect{x0, y0, x1 > x0 ? x1 - x0 : 0, y1 > y0 ? y1 - y0 : 0};
  clip_ = rect;
  SDL_RenderSetClipRect(renderer_, &rect);
}

SDL_Texture* SdlRenderer::textureFor(const TextureSource* source) {
  auto* handle = dynamic_cast<SdlTextureHandle*>(source->handle());
  if (!handle || handle->renderer != renderer_ || handle->registry.expired()) {
    // A software texture is the pixels in memory: made streaming, the source can keep its
    // pixels in it instead of beside it.
    SDL_Texture* texture =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                          software_ ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC,
                          source->width(), source->height());
    if (!texture) {
      Log::error(str("renderer: no texture of ", source->width(), "x", source->height(), ": ",
                     SDL_GetError()));
      return nullptr;
    }
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    source->setHandle(nullptr);  // an older texture gives its pixels back first
    auto fresh = std::make_unique<SdlTextureHandle>(source, textures_, texture);
    handle = fresh.get();
    source->setHandle(std::move(fresh));
    void* pixels = nullptr;
    int pitch = 0;
    // The software renderer draws straight from these pixels and queues nothing (no batching),
    // so later changes to them are seen at the next draw without an upload.
    if (software_ && SDL_LockTexture(texture, nullptr, &pixels, &pitch) == 0) {
      handle->shared = source->sharePixels(pixels, pitch);
      SDL_UnlockTexture(texture);
      if (handle->shared) handle->version = source->version();
    }
  }
  if (!handle->shared && handle->version != source->version()) {
    SDL_Surface* s = source->surface();
    SDL_UpdateTexture(handle->texture, nullptr, s->pixels, s->pitch);
    handle->version = source->version();
  }
  return handle->texture;
}

void SdlRenderer::prepare(const TextureSource* texture) {
  if (texture) textureFor(texture);
}

void SdlRenderer::drawTriangles(const TextureSource* source, BlendMode blend,
                                const Vertex* vertices, int numVertices, const int* indices,
                                int numIndices) {
  SDL_Texture* texture = nullptr;
  if (source) {
    texture = textureFor(source);
    if (!texture) return;
    setBlend(texture, static_cast<SdlTextureHandle*>(source->handle()), sdlBlend(blend));
  } else {
    SDL_SetRenderDrawBlendMode(renderer_, sdlBlend(blend));
  }
  if (software_ && isQuadIndices(indices, numIndices, numVertices)) {
    // Quad by quad; the ones that are not upright and of one colour still go as triangles.
    for (int q = 0; q < numVertices / 4; ++q) {
      const Vertex* quad = vertices + q * 4;
      if (drawUprightQuad(source, texture, sdlBlend(blend), quad)) continue;
      static const int QUAD[6] = {0, 1, 2, 1, 3, 2};
      if (source) {
        auto* handle = static_cast<SdlTextureHandle*>(source->handle());
        setBlend(texture, handle, sdlBlend(blend));
        setModulation(texture, handle, ~0u);
      }
      SDL_RenderGeometry(renderer_, texture, reinterpret_cast<const SDL_Vertex*>(quad), 4, QUAD, 6);
    }
    return;
  }
  if (source) setModulation(texture, static_cast<SdlTextureHandle*>(source->handle()), ~0u);
  if (SDL_RenderGeometry(renderer_, texture, reinterpret_cast<const SDL_Vertex*>(vertices),
                         numVertices, indices, numIndices) != 0) {
    Log::error(str("renderer: drawing failed: ", SDL_GetError()));
  }
}

bool SdlRenderer::drawUprightQuad(const TextureSource* source, SDL_Texture* texture,
                                  SDL_BlendMode blend, const Vertex* v) {
  // Corners: 0 top left, 1 top right, 2 bottom left, 3 bottom right, not mirrored.
  if (v[0].y != v[1].y || v[2].y != v[3].y || v[0].x != v[2].x || v[1].x != v[3].x) return false;
  if (v[1].x <= v[0].x || v[2].y <= v[0].y) return false;
  for (int i = 1; i < 4; ++i) {
    if (v[i].r != v[0].r || v[i].g != v[0].g || v[i].b != v[0].b || v[i].a != v[0].a) return false;
  }
  SDL_FRect dst{v[0].x, v[0].y, v[1].x - v[0].x, v[2].y - v[0].y};
  if (!texture) {
    SDL_SetRenderDrawBlendMode(renderer_, blend);
    SDL_SetRenderDrawColor(renderer_, v[0].r, v[0].g, v[0].b, v[0].a);
    return SDL_RenderFillRectF(renderer_, &dst) == 0;
  }
  float w = static_cast<float>(source->width()), h = static_cast<float>(source->height());
  float sx = v[0].u * w, sy = v[0].v * h, sw = (v[1].u - v[0].u) * w, sh = (v[2].v - v[0].v) * h;
  SDL_Rect src{static_cast<int>(std::lround(sx)), static_cast<int>(std::lround(sy)),
               static_cast<int>(std::lround(sw)), static_cast<int>(std::lround(sh))};
  // A copy reads whole source pixels; pieces between pixels keep the exact triangle path.
  if (src.w <= 0 || src.h <= 0 || std::fabs(src.x - sx) > 0.01f || std::fabs(src.y - sy) > 0.01f ||
      std::fabs(src.w - sw) > 0.01f || std::fabs(src.h - sh) > 0.01f) {
    return false;
  }
  auto* handle = static_cast<SdlTextureHandle*>(source->handle());
  // An opaque picture at full alpha is copied: blending it would give the same pixels, slower.
  const bool copy = blend == SDL_BLENDMODE_BLEND && v[0].a == 255 && source->isOpaque();
  const uint32_t modulation =
      (uint32_t(v[0].a) << 24) | (uint32_t(v[0].r) << 16) | (uint32_t(v[0].g) << 8) | v[0].b;
  // A tinted copy keeps SDL's colour modulation.
  const bool plainCopy = copy && modulation == 0xFFFFFFFFu;
  if ((plainCopy || (!copy && blend == SDL_BLENDMODE_BLEND)) &&
      drawIntoSurface(source, src, dst, plainCopy ? std::nullopt : std::optional(modulation))) {
    return true;
  }
  setBlend(texture, handle, copy ? SDL_BLENDMODE_NONE : blend);
  setModulation(texture, handle, modulation);
  return SDL_RenderCopyF(renderer_, texture, &src, &dst) == 0;
}

bool SdlRenderer::drawIntoSurface(const TextureSource* source, const SDL_Rect& from,
                                  const SDL_FRect& to, std::optional<uint32_t> modulation) {
  const SDL_Surface* picture = source->surface();
  if (!surface_ || picture->format->format != SDL_PIXELFORMAT_ARGB8888) return false;
  if (from.x < 0 || from.y < 0 || from.x + from.w > picture->w || from.y + from.h > picture->h) {
    return false;
  }
  // Whole pixels, not scaled: SDL would copy exactly these pixels.
  if (to.x != std::floor(to.x) || to.y != std::floor(to.y) || to.w != float(from.w) ||
      to.h != float(from.h)) {
    return false;
  }
  SDL_Rect area{static_cast<int>(to.x), static_cast<int>(to.y), from.w, from.h};
  SDL_Rect bounds{0, 0, surface_->w, surface_->h};
  if (clip_ && !SDL_IntersectRect(&bounds, &*clip_, &bounds)) return true;  // all clipped away
  SDL_Rect drawn;
  if (!SDL_IntersectRect(&area, &bounds, &drawn)) return true;
  const SDL_Rect part{from.x + drawn.x - area.x, from.y + drawn.y - area.y, drawn.w, drawn.h};
  SDL_RenderFlush(renderer_);  // whatever SDL still holds goes under the picture
  if (modulation) {
    softwareBlend::blendCopy(picture, part, surface_, drawn, *modulation);
  } else {
    softwareBlend::copy(picture, part, surface_, drawn);
  }
  pixelsDrawn_ += uint64_t(drawn.w) * uint64_t(drawn.h);
  return true;
}

void SdlRenderer::endFrame() {
  if (presents_) SDL_RenderPresent(renderer_);
}

SDL_Surface* SdlRenderer::readPixels() const {
  int w = outputWidth(), h = outputHeight();
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) {
    Log::error(str("screenshot: no memory for ", w, "x", h, ": ", SDL_GetError()));
    return nullptr;
  }
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, surface->pixels,
                           surface->pitch) != 0) {
    Log::error(str("screenshot: cannot read the pixels: ", SDL_GetError()));
    SDL_FreeSurface(surface);
    return nullptr;
  }
  return surface;
}

bool SdlRenderer::saveScreenshot(const std::string& path) const {
  SDL_Surface* pixels = readPixels();
  if (!pixels) return false;
  bool ok = IMG_SavePNG(pixels, path.c_str()) == 0;
  if (!ok) Log::error(str("screenshot '", path, "' cannot be written: ", IMG_GetError()));
  SDL_FreeSurface(pixels);
  return ok;
}

}  // namespace fw
