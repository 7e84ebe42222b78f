#include "framework/display/Image.h"

#include <algorithm>
#include <cmath>

#include "framework/display/Painter.h"
#include "framework/display/PixelFilters.h"

namespace fw {

// The picture blurred at the radius last drawn, over the part of it that was shown; a tween
// easing the blur makes a new one per step, a still blur reuses it while what shows stays inside.
struct Image::BlurCache {
  std::shared_ptr<Texture> of;
  float radiusX = -1, radiusY = -1;
  Rect covered;  // region pixels the blurred copy holds
  std::shared_ptr<Texture> blurred;
};

Image::Image(std::shared_ptr<Texture> texture) : texture_(std::move(texture)) {
  readjustSize();
}

Image::~Image() = default;

void Image::setTexture(std::shared_ptr<Texture> texture) {
  if (texture == texture_) return;
  bool adoptSize = !texture_ && width_ == 0 && height_ == 0;
  texture_ = std::move(texture);
  blur_.reset();
  if (adoptSize) readjustSize();
  setRequiresRedraw();
}

void Image::readjustSize() {
  if (texture_) {
    setSize(texture_->width(), texture_->height());
  } else {
    setSize(0, 0);
  }
}

void Image::setSize(float width, float height) {
  if (!std::isfinite(width) || !std::isfinite(height)) return;
  width = std::max(0.0f, width);
  height = std::max(0.0f, height);
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  setRequiresRedraw();
}

void Image::setWidth(float value) {
  if (scaleX() != 0) setSize(value / std::fabs(scaleX()), height_);
}

void Image::setHeight(float value) {
  if (scaleY() != 0) setSize(width_, value / std::fabs(scaleY()));
}

void Image::setColor(uint32_t rgb) {
  if (rgb == color_) return;
  color_ = rgb;
  setRequiresRedraw();
}

void Image::setScale9Grid(std::optional<Rect> grid) {
  if (grid == scale9Grid_) return;
  scale9Grid_ = grid;
  setRequiresRedraw();
}

void Image::setScale9Corner(float corner) {
  if (!std::isfinite(corner)) return;
  if (!texture_) {
    setScale9Grid(Rect{corner, corner, 0, 0});
    return;
  }
  float tw = texture_->width(), th = texture_->height();
  corner = std::clamp(corner, 0.0f, std::min(tw, th) / 2);
  setScale9Grid(Rect{corner, corner, tw - 2 * corner, th - 2 * corner});
}

DisplayObject* Image::hitTest(Point local) {
  return DisplayObject::hitTest(local);
}

const Texture* Image::blurredCopy() const {
  return blur_ ? blur_->blurred.get() : nullptr;
}

Rect Image::placed(const Texture& tex) const {
  const Rect& r = tex.region();
  if (const auto& f = tex.frame()) {
    float fx = width_ / f->width, fy = height_ / f->height;
    return {-f->x * fx, -f->y * fy, r.width * fx, r.height * fy};
  }
  return {0, 0, width_, height_};
}

Rect Image::shownPart(const Painter& painter) const {
  const Rect& r = texture_->region();
  const Rect whole{0, 0, r.width, r.height};
  if (scale9Grid_) return whole;  // stretched pieces: every pixel may be anywhere
  const Rect local = placed(*texture_);
  if (local.empty()) return whole;
  Rect seen = painter.matrix().inverted().transformBounds(painter.visible());
  seen = Rect::intersection(local, seen);
  if (!std::isfinite(seen.x + seen.y + seen.width + seen.height)) return whole;
  if (seen.empty()) return {};
  float px = r.width / local.width, py = r.height / local.height;
  float left = std::floor((seen.x - local.x) * px), top = std::floor((seen.y - local.y) * py);
  float right = std::ceil((seen.right() - local.x) * px);
  float bottom = std::ceil((seen.bottom() - local.y) * py);
  return Rect::intersection(whole, {left, top, right - left, bottom - top});
}

const Texture* Image::blurredTexture(float radiusX, float radiusY, const Rect& shown) {
  // Quarter pixels are finer than the eye can tell and keep still blurs cached.
  radiusX = std::round(radiusX * 4) / 4;
  radiusY = std::round(radiusY * 4) / 4;
  if (radiusX <= 0 && radiusY <= 0) return texture_.get();
  if (shown.empty()) return texture_.get();  // clipped away: nothing of it is drawn
  // A picture in a small frame (a photo in the chat) is blurred only where it shows: the whole
  // of a 640 x 1136 one would take 11 MB of work memory for every step of its fade.
  const Rect& r = texture_->region();
  const float reachX = static_cast<float>(PixelFilters::blurReach(radiusX));
  const float reachY = static_cast<float>(PixelFilters::blurReach(radiusY));
  const Rect part = Rect::intersection(
      {0, 0, r.width, r.height},
      {shown.x - reachX, shown.y - reachY, shown.width + 2 * reachX, shown.height + 2 * reachY});
  if (!blur_) blur_ = std::make_unique<BlurCache>();
  if (blur_->of == texture_ && blur_->radiusX == radiusX && blur_->radiusY == radiusY &&
      Rect::united(blur_->covered, part) == blur_->covered) {
    return blur_->blurred ? blur_->blurred.get() : texture_.get();
  }
  blur_->of = texture_;
  blur_->radiusX = radiusX;
  blur_->radiusY = radiusY;
  blur_->covered = part;
  blur_->blurred.reset();
  SDL_Surface* pixels = PixelFilters::blur(texture_->source()->surface(),
                                           {r.x + part.x, r.y + part.y, part.width, part.height},
                                           radiusX, radiusY);
  if (auto source = TextureSource::fromSurface(pixels)) {
    Rect all{0, 0, static_cast<float>(source->width()), static_cast<float>(source->height())};
    std::optional<Rect> frame = texture_->frame();
    if (part.width != r.width || part.height != r.height) {
      // The part sits where it sat in the picture: its corner moves in by its offset.
      Rect box = frame.value_or(Rect{0, 0, r.width, r.height});
      frame = Rect{box.x - part.x, box.y - part.y, box.width, box.height};
    }
    blur_->blurred = std::make_shared<Texture>(std::move(source), all, frame);
  }
  return blur_->blurred ? blur_->blurred.get() : texture_.get();
}

void Image::render(Painter& painter, float parentAlpha) {
  if (!texture_ || width_ <= 0 || height_ <= 0) return;
  const Texture* tex = texture_.get();
  if (painter.blurX() > 0.2f || painter.blurY() > 0.2f) {
    // The blur is given in output pixels; the picture may be drawn larger or smaller.
    float s = painter.matrix().uniformScale();
    float sx = s * width_ / tex->width(), sy = s * height_ / tex->height();
    if (sx > 0 && sy > 0) {
      tex = blurredTexture(painter.blurX() / sx, painter.blurY() / sy, shownPart(painter));
    }
  } else if (blur_) {
    blur_.reset();  // sharp again: the blurred copy is not kept for a blur that may never come
  }
  const auto& source = tex->source();
  float sw = static_cast<float>(source->width()), sh = static_cast<float>(source->height());
  const Rect& r = tex->region();
  auto uvOf = [&](float x, float y, float w, float h) {
    return Rect{(r.x + x) / sw, (r.y + y) / sh, w / sw, h / sh};
  };

  Painter::Piece pieces[9];
  int count = 0;
  if (!scale9Grid_) {
    pieces[count++] = {placed(*tex), uvOf(0, 0, r.width, r.height)};
  } else {
    float tw = r.width, th = r.height;
    Rect g = Rect::intersection(*scale9Grid_, {0, 0, tw, th});
    if (g.width <= 0) g = {std::clamp(scale9Grid_->x, 0.0f, tw), g.y, 0, g.height};
    if (g.height <= 0) g = {g.x, std::clamp(scale9Grid_->y, 0.0f, th), g.width, 0};
    float left = g.x, right = tw - g.right(), top = g.y, bottom = th - g.bottom();
    // Corners shrink together when the image is smaller than both of them.
    if (left + right > width_) {
      float f = width_ / (left + right);
      left *= f, right *= f;
    }
    if (top + bottom > height_) {
      float f = height_ / (top + bottom);
      top *= f, bottom *= f;
    }
    float tx[4] = {0, g.x, g.right(), tw}, ty[4] = {0, g.y, g.bottom(), th};
    float lx[4] = {0, left, width_ - right, width_}, ly[4] = {0, top, height_ - bottom, height_};
    for (int row = 0; row < 3; ++row) {
      for (int col = 0; col < 3; ++col) {
        float w = lx[col + 1] - lx[col], h = ly[row + 1] - ly[row];
        float uw = tx[col + 1] - tx[col], uh = ty[row + 1] - ty[row];
        if (w <= 0 || h <= 0 || uw <= 0 || uh <= 0) continue;
        pieces[count++] = {{lx[col], ly[row], w, h}, uvOf(tx[col], ty[row], uw, uh)};
      }
    }
  }
  painter.countObject();
  painter.addPieces(source.get(), pieces, count, color_, parentAlpha * alpha());
}

}  // namespace fw
