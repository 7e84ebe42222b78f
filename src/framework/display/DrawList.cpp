#include "framework/display/DrawList.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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
  // Whole pixels and one more on each side: filtering and rounding may reach a neighbour.
  Rect bounds{std::floor(minX) - 1, std::floor(minY) - 1, 0, 0};
  bounds.width = std::ceil(maxX) + 1 - bounds.x;
  bounds.height = std::ceil(maxY) + 1 - bounds.y;
  if (clip_) {
    Rect c = *clip_;
    Rect whole{std::floor(c.x), std::floor(c.y), 0, 0};
    whole.width = std::ceil(c.right()) - whole.x;
    whole.height = std::ceil(c.bottom()) - whole.y;
    bounds = Rect::intersection(bounds, whole);
  }
  bounds = Rect::intersection(bounds, {0, 0, float(width_), float(height_)});
  if (bounds.empty() || !std::isfinite(bounds.width + bounds.height)) return;  // draws nothing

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
      rects.push_back(items_[i].bounds);
      rects.push_back(before.items_[i].bounds);
    }
  } else {
    for (size_t i = head; i < n - tail; ++i) rects.push_back(items_[i].bounds);
    for (size_t i = head; i < m - tail; ++i) rects.push_back(before.items_[i].bounds);
  }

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

void DrawList::replay(Renderer& output) const {
  output.beginFrame(clearRgb_);
  send(output, std::nullopt);
}

void DrawList::replay(Renderer& output, const std::vector<Rect>& areas) const {
  output.beginPartialFrame(clearRgb_, areas);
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
      if (area && !meet(it.bounds, *area)) continue;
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
