#include "framework/display/DrawList.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "framework/display/TextureSource.h"

namespace fw {
namespace {

bool isQuad(const int* indices, int base) {
  static const int QUAD[6] = {0, 1, 2, 1, 3, 2};
  for (int i = 0; i < 6; ++i) {
    if (indices[i] != base + QUAD[i]) return false;
  }
  return true;
}

float area(const Rect& r) {
  return r.empty() ? 0 : r.width * r.height;
}

bool meet(const Rect& a, const Rect& b) {
  return a.x <= b.right() && b.x <= a.right() && a.y <= b.bottom() && b.y <= a.bottom();
}

bool overlap(const Rect& a, const Rect& b) {
  return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
}

bool inside(const Rect& inner, const Rect& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.right() <= outer.right() &&
         inner.bottom() <= outer.bottom();
}

bool whole(float v) {
  return v == std::floor(v);
}

// An upright quad (corners top left, top right, bottom left, bottom right) as a rectangle.
std::optional<Rect> uprightRect(const Vertex* v, int numVertices) {
  if (numVertices != 4) return std::nullopt;
  if (v[0].y != v[1].y || v[2].y != v[3].y || v[0].x != v[2].x || v[1].x != v[3].x) {
    return std::nullopt;
  }
  if (v[1].x <= v[0].x || v[2].y <= v[0].y) return std::nullopt;
  return Rect{v[0].x, v[0].y, v[1].x - v[0].x, v[2].y - v[0].y};
}

// The whole pixels a drawn rectangle surely paints: all of them when its sides lie between
// pixels, else one pixel in from each side (SDL rounds the sides its own way).
Rect surelyPainted(const Rect& r) {
  if (whole(r.x) && whole(r.y) && whole(r.right()) && whole(r.bottom())) return r;
  Rect in{std::ceil(r.x) + 1, std::ceil(r.y) + 1, 0, 0};
  in.width = std::floor(r.right()) - 1 - in.x;
  in.height = std::floor(r.bottom()) - 1 - in.y;
  return in;
}

// Only large pictures are worth looking into, and large opaque ones under.
constexpr float MIN_COVER_AREA = 64 * 64;
constexpr size_t MAX_COVERS = 8;

// What the pixels of one part of a picture are like: whether all are opaque, and the smallest
// rectangle (texels, within the part) holding every pixel that is not clear.
struct PartFacts {
  bool opaque = false;
  SDL_Rect content{0, 0, 0, 0};
};

struct PartKey {
  uint64_t id, version;
  int x, y, w, h;
  bool operator==(const PartKey& o) const {
    return id == o.id && version == o.version && x == o.x && y == o.y && w == o.w && h == o.h;
  }
};

struct PartKeyHash {
  size_t operator()(const PartKey& k) const {
    size_t h = std::hash<uint64_t>()(k.id) ^ (std::hash<uint64_t>()(k.version) << 1);
    for (int v : {k.x, k.y, k.w, k.h}) h = h * 31 + std::hash<int>()(v);
    return h;
  }
};

PartFacts examine(const SDL_Surface* s, const SDL_Rect& part) {
  PartFacts facts;
  facts.opaque = true;
  int left = part.w, right = -1, top = part.h, bottom = -1;
  for (int y = 0; y < part.h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) +
                                                        (part.y + y) * s->pitch) +
                      part.x;
    for (int x = 0; x < part.w; ++x) {
      const uint32_t a = row[x] >> 24;
      if (a != 255) facts.opaque = false;
      if (a == 0) continue;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  if (right >= 0) facts.content = {part.x + left, part.y + top, right - left + 1, bottom - top + 1};
  return facts;
}

// Worked out once per version of the pixels; the UI thread alone draws.
const PartFacts& factsOf(const TextureSource& texture, const SDL_Rect& part) {
  static std::unordered_map<PartKey, PartFacts, PartKeyHash> known;
  const PartKey key{texture.id(), texture.version(), part.x, part.y, part.w, part.h};
  auto it = known.find(key);
  if (it != known.end()) return it->second;
  if (known.size() > 512) known.clear();  // pictures come and go: forget the old ones at times
  return known.emplace(key, examine(texture.surface(), part)).first->second;
}

// The whole texels an upright quad shows, when its corners lie on them.
std::optional<SDL_Rect> texelPart(const TextureSource& texture, const Vertex* v) {
  const float w = float(texture.width()), h = float(texture.height());
  const float x0 = v[0].u * w, y0 = v[0].v * h, x1 = v[1].u * w, y1 = v[2].v * h;
  const SDL_Rect part{int(std::lround(x0)), int(std::lround(y0)), int(std::lround(x1 - x0)),
                      int(std::lround(y1 - y0))};
  if (part.w <= 0 || part.h <= 0 || part.x < 0 || part.y < 0 || part.x + part.w > texture.width() ||
      part.y + part.h > texture.height()) {
    return std::nullopt;
  }
  for (float d : {x0 - part.x, y0 - part.y, x1 - (part.x + part.w), y1 - (part.y + part.h)}) {
    if (std::fabs(d) > 0.01f) return std::nullopt;
  }
  return part;
}

// One side of r along an axis (start, length) without what a cover from lo to hi takes off one of
// its ends whole.
void trimEnd(float& start, float& length, float lo, float hi) {
  const float end = start + length;
  if (lo <= start && hi > start) {
    start = std::min(hi, end);
    length = end - start;
  } else if (hi >= end && lo < end) {
    length = std::max(lo, start) - start;
  }
}

// r without the bands a cover takes off it whole (a header across the top of a band of fog).
Rect withoutCovered(Rect r, const Rect& cover) {
  if (cover.x <= r.x && cover.right() >= r.right()) {
    trimEnd(r.y, r.height, cover.y, cover.bottom());
  } else if (cover.y <= r.y && cover.bottom() >= r.bottom()) {
    trimEnd(r.x, r.width, cover.x, cover.right());
  }
  return r;
}

}  // namespace

void DrawList::start(uint32_t clearRgb, int outputWidth, int outputHeight) {
  width_ = outputWidth;
  height_ = outputHeight;
  clearRgb_ = clearRgb;
  clip_.reset();
  items_.clear();
  vertices_.clear();
  indices_.clear();
}

void DrawList::drawTriangles(const TextureSource* texture, BlendMode blend, const Vertex* vertices,
                             int numVertices, const int* indices, int numIndices) {
  if (numVertices <= 0 || numIndices <= 0) return;
  bool quads = numVertices % 4 == 0 && numIndices == numVertices / 4 * 6;
  for (int q = 0; quads && q < numVertices / 4; ++q) quads = isQuad(indices + q * 6, q * 4);
  if (!quads) {
    addItem(texture, blend, vertices, numVertices, indices, numIndices, 0);
    return;
  }
  // Quad by quad, so a change to one of a batch's quads redraws that quad only.
  for (int q = 0; q < numVertices / 4; ++q) {
    addItem(texture, blend, vertices + q * 4, 4, indices + q * 6, 6, q * 4);
  }
}

void DrawList::addItem(const TextureSource* texture, BlendMode blend, const Vertex* vertices,
                       int numVertices, const int* indices, int numIndices, int base) {
  float minX = vertices[0].x, maxX = minX, minY = vertices[0].y, maxY = minY;
  for (int i = 1; i < numVertices; ++i) {
    minX = std::min(minX, vertices[i].x), maxX = std::max(maxX, vertices[i].x);
    minY = std::min(minY, vertices[i].y), maxY = std::max(maxY, vertices[i].y);
  }
  const std::optional<Rect> upright = uprightRect(vertices, numVertices);
  Rect bounds;
  if (upright && surelyPainted(*upright) == *upright) {
    bounds = *upright;  // sides between pixels: it paints exactly the pixels inside
  } else {
    // Whole pixels and one more on each side: filtering and rounding may reach a neighbour.
    bounds = {std::floor(minX) - 1, std::floor(minY) - 1, 0, 0};
    bounds.width = std::ceil(maxX) + 1 - bounds.x;
    bounds.height = std::ceil(maxY) + 1 - bounds.y;
  }
  const Rect output{0, 0, float(width_), float(height_)};
  Rect clipPixels = output;
  if (clip_) {
    Rect c = *clip_;
    Rect outer{std::floor(c.x), std::floor(c.y), 0, 0};
    outer.width = std::ceil(c.right()) - outer.x;
    outer.height = std::ceil(c.bottom()) - outer.y;
    bounds = Rect::intersection(bounds, outer);
    clipPixels = Rect::intersection(surelyPainted(c), output);
  }
  bounds = Rect::intersection(bounds, output);
  if (bounds.empty() || !std::isfinite(bounds.width + bounds.height)) return;  // draws nothing

  Rect covers;
  if (upright && upright->width * upright->height >= MIN_COVER_AREA) {
    bool opaque = !texture || texture->isOpaque();
    if (texture) {
      if (auto part = texelPart(*texture, vertices)) {
        const PartFacts& facts = factsOf(*texture, *part);
        opaque = opaque || facts.opaque;
        if (surelyPainted(*upright) == *upright && upright->width == float(part->w) &&
            upright->height == float(part->h)) {
          // Drawn 1:1 on whole pixels: the clear texels around its content leave pixels as
          // they are (a band of fog clear above and below).
          const Rect content{upright->x + float(facts.content.x - part->x),
                             upright->y + float(facts.content.y - part->y), float(facts.content.w),
                             float(facts.content.h)};
          bounds = Rect::intersection(bounds, content);
          if (bounds.empty()) return;
        }
      }
    }
    for (int i = 0; opaque && i < 4; ++i) opaque = vertices[i].a == 255;
    if (opaque && blend == BlendMode::Normal) {
      covers = Rect::intersection(surelyPainted(*upright), clipPixels);
    }
  }

  Item item;
  item.texture = texture;
  item.textureId = texture ? texture->id() : 0;
  item.textureVersion = texture ? texture->version() : 0;
  item.blend = blend;
  item.clip = clip_;
  item.firstVertex = static_cast<int>(vertices_.size());
  item.numVertices = numVertices;
  item.firstIndex = static_cast<int>(indices_.size());
  item.numIndices = numIndices;
  item.bounds = bounds;
  item.covers = covers;
  vertices_.insert(vertices_.end(), vertices, vertices + numVertices);
  for (int i = 0; i < numIndices; ++i) indices_.push_back(indices[i] - base);
  items_.push_back(item);
}

bool DrawList::sameItem(const Item& a, const DrawList& other, const Item& b) const {
  if (a.textureId != b.textureId || a.textureVersion != b.textureVersion || a.blend != b.blend ||
      a.clip != b.clip || a.numVertices != b.numVertices || a.numIndices != b.numIndices) {
    return false;
  }
  static_assert(sizeof(Vertex) == 20, "vertices are compared byte by byte");
  return std::memcmp(&vertices_[a.firstVertex], &other.vertices_[b.firstVertex],
                     sizeof(Vertex) * a.numVertices) == 0 &&
         std::memcmp(&indices_[a.firstIndex], &other.indices_[b.firstIndex],
                     sizeof(int) * a.numIndices) == 0;
}

std::vector<Rect> DrawList::changedAreas(const DrawList& before) const {
  const Rect whole{0, 0, float(width_), float(height_)};
  if (before.width_ != width_ || before.height_ != height_ || before.clearRgb_ != clearRgb_) {
    return {whole};
  }
  const size_t n = items_.size(), m = before.items_.size();
  size_t head = 0;
  while (head < n && head < m && sameItem(items_[head], before, before.items_[head])) ++head;
  size_t tail = 0;
  while (tail < n - head && tail < m - head &&
         sameItem(items_[n - 1 - tail], before, before.items_[m - 1 - tail])) {
    ++tail;
  }
  std::vector<Rect> rects;
  if (n == m) {
    // The same number of draws between: only those that differ matter.
    for (size_t i = head; i < n - tail; ++i) {
      if (sameItem(items_[i], before, before.items_[i])) continue;
      if (!items_[i].hidden) rects.push_back(visiblePart(items_[i]));
      if (!before.items_[i].hidden) rects.push_back(before.visiblePart(before.items_[i]));
    }
  } else {
    for (size_t i = head; i < n - tail; ++i) {
      if (!items_[i].hidden) rects.push_back(visiblePart(items_[i]));
    }
    for (size_t i = head; i < m - tail; ++i) {
      if (!before.items_[i].hidden) rects.push_back(before.visiblePart(before.items_[i]));
    }
  }
  rects.erase(std::remove_if(rects.begin(), rects.end(), [](const Rect& r) { return r.empty(); }),
              rects.end());

  // Areas that meet become one, then the pairs that cost least to unite until few are left.
  for (bool merged = true; merged;) {
    merged = false;
    for (size_t i = 0; i < rects.size() && !merged; ++i) {
      for (size_t j = i + 1; j < rects.size(); ++j) {
        if (!meet(rects[i], rects[j])) continue;
        rects[i] = Rect::united(rects[i], rects[j]);
        rects.erase(rects.begin() + static_cast<long>(j));
        merged = true;
        break;
      }
    }
  }
  while (rects.size() > static_cast<size_t>(MAX_AREAS)) {
    size_t bi = 0, bj = 1;
    float best = -1;
    for (size_t i = 0; i < rects.size(); ++i) {
      for (size_t j = i + 1; j < rects.size(); ++j) {
        float growth = area(Rect::united(rects[i], rects[j])) - area(rects[i]) - area(rects[j]);
        if (best < 0 || growth < best) best = growth, bi = i, bj = j;
      }
    }
    rects[bi] = Rect::united(rects[bi], rects[bj]);
    rects.erase(rects.begin() + static_cast<long>(bj));
  }
  float total = 0;
  for (const Rect& r : rects) total += area(r);
  if (total > WHOLE_SHARE * area(whole)) return {whole};
  return rects;
}

void DrawList::findHidden() {
  // From the top down: each draw is looked at under the opaque pictures drawn after it. The
  // first few large ones are enough: backgrounds lie under everything else.
  covers_.clear();
  for (size_t i = items_.size(); i-- > 0;) {
    Item& item = items_[i];
    item.coversAbove = static_cast<int>(covers_.size());
    item.hidden = false;
    for (const Rect& c : covers_) {
      if (inside(item.bounds, c)) {
        item.hidden = true;
        break;
      }
    }
    if (!item.hidden && !item.covers.empty() && covers_.size() < MAX_COVERS) {
      covers_.push_back(item.covers);
    }
  }
}

Rect DrawList::visiblePart(const Item& item) const {
  Rect r = item.bounds;
  for (int c = 0; c < item.coversAbove; ++c) r = withoutCovered(r, covers_[c]);
  return r;
}

bool DrawList::hiddenIn(const Item& item, const Rect& area) const {
  const Rect part = Rect::intersection(item.bounds, area);
  for (int c = 0; c < item.coversAbove; ++c) {
    if (inside(part, covers_[c])) return true;
  }
  return false;
}

void DrawList::replay(Renderer& output) const {
  output.beginFrame(clearRgb_);
  send(output, std::nullopt);
}

void DrawList::replay(Renderer& output, const std::vector<Rect>& areas) const {
  // An area that an opaque picture fills whole needs no clearing first.
  std::vector<Rect> toClear;
  for (const Rect& a : areas) {
    if (std::none_of(covers_.begin(), covers_.end(),
                     [&a](const Rect& c) { return inside(a, c); })) {
      toClear.push_back(a);
    }
  }
  output.beginPartialFrame(clearRgb_, toClear);
  for (const Rect& a : areas) send(output, a);
}

void DrawList::send(Renderer& output, const std::optional<Rect>& area) const {
  // Consecutive items of one texture, blend and clip go as one call, as the painter made them.
  size_t i = 0;
  while (i < items_.size()) {
    const Item& first = items_[i];
    runVertices_.clear();
    runIndices_.clear();
    size_t j = i;
    for (; j < items_.size(); ++j) {
      const Item& it = items_[j];
      if (it.texture != first.texture || it.blend != first.blend || it.clip != first.clip) break;
      if (it.hidden || (area && (!overlap(it.bounds, *area) || hiddenIn(it, *area)))) continue;
      const int base = static_cast<int>(runVertices_.size());
      runVertices_.insert(runVertices_.end(), vertices_.begin() + it.firstVertex,
                          vertices_.begin() + it.firstVertex + it.numVertices);
      for (int k = 0; k < it.numIndices; ++k)
        runIndices_.push_back(indices_[it.firstIndex + k] + base);
    }
    i = j;
    if (runVertices_.empty()) continue;
    std::optional<Rect> clip = first.clip;
    if (area) clip = clip ? Rect::intersection(*clip, *area) : *area;
    if (clip && clip->empty()) continue;
    output.setClip(clip);
    output.drawTriangles(first.texture, first.blend, runVertices_.data(),
                         static_cast<int>(runVertices_.size()), runIndices_.data(),
                         static_cast<int>(runIndices_.size()));
  }
}

}  // namespace fw
