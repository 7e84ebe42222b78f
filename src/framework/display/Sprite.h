#pragma once
// A container: draws its children in order (the last on top) and is hit through them.
// An optional clipping rectangle (in the sprite's own units) cuts off whatever lies outside it,
// for drawing and for touches; under rotation the clip is the rectangle's axis-aligned bounds.
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "framework/display/DisplayObject.h"

namespace fw {

class Sprite : public DisplayObject {
 public:
  Sprite() = default;
  ~Sprite() override;

  // Adds (or moves) a child to the top, or to index (clamped). A child that has another parent
  // leaves it first. Adding the sprite itself or an ancestor is refused with a log line.
  template <typename T>
  std::shared_ptr<T> addChild(std::shared_ptr<T> child) {
    addChildAtImpl(child, numChildren());
    return child;
  }
  template <typename T>
  std::shared_ptr<T> addChildAt(std::shared_ptr<T> child, int index) {
    addChildAtImpl(child, index);
    return child;
  }
  // Adds several children at index (clamped), in their order, moving the children after them
  // once rather than once per child (a page put at the top of a long list). Otherwise as
  // addChildAt for each of them.
  void addChildrenAt(const std::vector<std::shared_ptr<DisplayObject>>& children, int index);
  // Removes a child; nothing happens for an object that is not a child.
  void removeChild(const std::shared_ptr<DisplayObject>& child) { removeChild(child.get()); }
  void removeChild(DisplayObject* child);
  std::shared_ptr<DisplayObject> removeChildAt(int index);
  // Removes the children from begin up to, not including, end (-1: to the last).
  void removeChildren(int begin = 0, int end = -1);

  int numChildren() const { return static_cast<int>(slots_.size() - first_); }
  // The children in drawing order; valid until the next change of them.
  std::span<const std::shared_ptr<DisplayObject>> children() const {
    return {slots_.data() + first_, slots_.size() - first_};
  }
  std::shared_ptr<DisplayObject> getChildAt(int index) const;  // negative counts from the end
  std::shared_ptr<DisplayObject> getChildByName(const std::string& name) const;
  int getChildIndex(const DisplayObject* child) const;  // -1 when it is not a child
  void setChildIndex(const DisplayObject* child, int index);
  void swapChildren(const DisplayObject* a, const DisplayObject* b);
  void swapChildrenAt(int a, int b);
  // True when `object` is this sprite or lies anywhere below it.
  bool contains(const DisplayObject* object) const { return isAncestorOf(object); }

  void setClipRect(std::optional<Rect> rect);
  const std::optional<Rect>& clipRect() const { return clipRect_; }

  Rect getBounds(const DisplayObject* targetSpace) const override;
  DisplayObject* hitTest(Point local) override;
  void render(Painter& painter, float parentAlpha) override;

 private:
  void addChildAtImpl(std::shared_ptr<DisplayObject> child, int index);
  // The child just came in: "added", and on a stage the subtree joins it.
  void announce(const std::shared_ptr<DisplayObject>& child);
  // Puts children in before index, or takes the one at index out; work at the front moves only
  // the children before index, so a long list that grows at its top costs no more than a short
  // one.
  void insertChildren(size_t index, const std::shared_ptr<DisplayObject>* from, size_t count);
  void eraseChild(size_t index);

  // The children are slots_[first_] onwards; the empty slots before them take children put in
  // at the front.
  std::vector<std::shared_ptr<DisplayObject>> slots_;
  size_t first_ = 0;
  std::optional<Rect> clipRect_;
};

}  // namespace fw
