#include "framework/display/SdlRenderer.h"

#include <cmath>
#include <cstddef>

#include <SDL_image.h>

#include "framework/core/Log.h"

namespace fw {
namespace {

static_assert(sizeof(Vertex) == sizeof(SDL_Vertex), "Vertex must match SDL_Vertex");
static_assert(offsetof(Vertex, r) == offsetof(SDL_Vertex, color), "Vertex colour offset");
static_assert(offsetof(Vertex, u) == offsetof(SDL_Vertex, tex_coord), "Vertex uv offset");

SDL_BlendMode sdlBlend(BlendMode mode) {
  return mode == BlendMode::Add ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
}

// The SDL texture of one source on one renderer.
class SdlTextureHandle : public TextureSource::Handle {
 public:
  SdlTextureHandle(SDL_Renderer* renderer, std::weak_ptr<char> alive, SDL_Texture* texture)
      : renderer(renderer), alive(std::move(alive)), texture(texture) {}
  ~SdlTextureHandle() override {
    // A destroyed renderer took its textures with it.
    if (!alive.expired()) SDL_DestroyTexture(texture);
  }
  SDL_Renderer* renderer;
  std::weak_ptr<char> alive;
  SDL_Texture* texture;
  uint64_t version = 0;
  SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
};

}  // namespace

SdlRenderer::SdlRenderer(SDL_Renderer* renderer) : renderer_(renderer) {}

SdlRenderer::~SdlRenderer() = default;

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

void SdlRenderer::beginFrame(uint32_t rgb) {
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, (rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255, 255);
  SDL_RenderClear(renderer_);
}

void SdlRenderer::setClip(const std::optional<Rect>& pixels) {
  if (!pixels) {
    SDL_RenderSetClipRect(renderer_, nullptr);
    return;
  }
  int x0 = static_cast<int>(std::floor(pixels->x)), y0 = static_cast<int>(std::floor(pixels->y));
  int x1 = static_cast<int>(std::ceil(pixels->right()));
  int y1 = static_cast<int>(std::ceil(pixels->bottom()));
  SDL_Rect rect{x0, y0, x1 > x0 ? x1 - x0 : 0, y1 > y0 ? y1 - y0 : 0};
  SDL_RenderSetClipRect(renderer_, &rect);
}

SDL_Texture* SdlRenderer::textureFor(const TextureSource* source) {
  auto* handle = dynamic_cast<SdlTextureHandle*>(source->handle());
  if (!handle || handle->renderer != renderer_ || handle->alive.expired()) {
    SDL_Texture* texture =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                          source->width(), source->height());
    if (!texture) {
      Log::error(str("renderer: no texture of ", source->width(), "x", source->height(), ": ",
                     SDL_GetError()));
      return nullptr;
    }
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    auto fresh = std::make_unique<SdlTextureHandle>(renderer_, alive_, texture);
    handle = fresh.get();
    source->setHandle(std::move(fresh));
  }
  if (handle->version != source->version()) {
    SDL_Surface* s = source->surface();
    SDL_UpdateTexture(handle->texture, nullptr, s->pixels, s->pitch);
    handle->version = source->version();
  }
  return handle->texture;
}

void SdlRenderer::drawTriangles(const TextureSource* source, BlendMode blend,
                                const Vertex* vertices, int numVertices, const int* indices,
                                int numIndices) {
  SDL_Texture* texture = nullptr;
  if (source) {
    texture = textureFor(source);
    if (!texture) return;
    auto* handle = static_cast<SdlTextureHandle*>(source->handle());
    if (handle->blend != sdlBlend(blend)) {
      SDL_SetTextureBlendMode(texture, sdlBlend(blend));
      handle->blend = sdlBlend(blend);
    }
  } else {
    SDL_SetRenderDrawBlendMode(renderer_, sdlBlend(blend));
  }
  if (SDL_RenderGeometry(renderer_, texture, reinterpret_cast<const SDL_Vertex*>(vertices),
                         numVertices, indices, numIndices) != 0) {
    Log::error(str("renderer: drawing failed: ", SDL_GetError()));
  }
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
