#include "framework/display/Sprite.h"

#include <algorithm>

#include "framework/core/Log.h"
#include "framework/display/Painter.h"
#include "framework/display/Stage.h"

namespace fw {
namespace {

void collectSubtree(const std::shared_ptr<DisplayObject>& node,
                    std::vector<std::shared_ptr<DisplayObject>>& out) {
  out.push_back(node);
  if (auto* sprite = dynamic_cast<Sprite*>(node.get())) {
    for (const auto& child : sprite->children()) collectSubtree(child, out);
  }
}

}  // namespace

Sprite::~Sprite() {
  // Only a dying stage (or a sprite off every stage) gets here; its children may live on.
  for (const auto& child : children()) {
    child->parent_ = nullptr;
    std::vector<std::shared_ptr<DisplayObject>> subtree;
    collectSubtree(child, subtree);
    for (auto& node : subtree) node->stage_ = nullptr;
  }
}

void Sprite::addChildAtImpl(std::shared_ptr<DisplayObject> child, int index) {
  if (!child) {
    Log::warn("Sprite::addChild: no child given");
    return;
  }
  if (child->isAncestorOf(this)) {
    Log::error(str("Sprite::addChild: '", child->name(), "' would contain itself; refused"));
    return;
  }
  if (child->parent_ == this) {
    setChildIndex(child.get(), index);
    return;
  }
  if (child->parent_) child->parent_->removeChild(child.get());
  index = std::clamp(index, 0, numChildren());
  insertChildren(static_cast<size_t>(index), &child, 1);
  child->parent_ = this;
  announce(child);
}

void Sprite::addChildrenAt(const std::vector<std::shared_ptr<DisplayObject>>& children,
                           int index) {
  std::vector<std::shared_ptr<DisplayObject>> fresh;
  for (const auto& child : children) {
    if (!child || child->parent_ == this || child->isAncestorOf(this) ||
        std::find(fresh.begin(), fresh.end(), child) != fresh.end()) {
      // The rare cases go the one-by-one way, with its checks and log lines.
      for (const auto& each : children) addChildAtImpl(each, index++);
      return;
    }
    fresh.push_back(child);
  }
  for (const auto& child : fresh) {
    if (child->parent_) child->parent_->removeChild(child.get());
  }
  index = std::clamp(index, 0, numChildren());
  insertChildren(static_cast<size_t>(index), fresh.data(), fresh.size());
  // All are in place before the first hears of it; one a listener took away meanwhile is not
  // announced.
  for (const auto& child : fresh) child->parent_ = this;
  for (const auto& child : fresh) {
    if (child->parent_ == this) announce(child);
  }
}

void Sprite::announce(const std::shared_ptr<DisplayObject>& child) {
  child->dispatchEventWith(ADDED);
  setRequiresRedraw();
  if (!stage_ || child->parent_ != this) return;

  // Everything below joins the stage before anyone hears of it, so listeners see a consistent
  // tree; children that listeners add meanwhile get their own event from addChild.
  Stage* stage = stage_;
  std::vector<std::shared_ptr<DisplayObject>> subtree;
  collectSubtree(child, subtree);
  for (auto& node : subtree) {
    node->stage_ = stage;
    node->onStageChanged();
  }
  for (auto& node : subtree) {
    if (node->stage_ != stage) continue;
    node->onAddedToStage();
    node->dispatchEventWith(ADDED_TO_STAGE);
  }
}

namespace {
// Below this many children a sprite is a plain vector: moving them costs less than the room.
constexpr size_t FRONT_ROOM_FROM = 32;
}  // namespace

void Sprite::insertChildren(size_t index, const std::shared_ptr<DisplayObject>* from,
                            size_t count) {
  const size_t size = slots_.size() - first_;
  if (count == 0) return;
  if (index > size / 2 || size < FRONT_ROOM_FROM) {
    slots_.insert(slots_.begin() + static_cast<std::ptrdiff_t>(first_ + index), from,
                  from + count);
    return;
  }
  if (first_ < count) {
    // As much room in front as there are children, so the next pages there come cheap.
    const size_t room = size + count;
    std::vector<std::shared_ptr<DisplayObject>> grown(room + size);
    std::move(slots_.data() + first_, slots_.data() + slots_.size(), grown.data() + room);
    slots_ = std::move(grown);
    first_ = room;
  }
  // The children before index step forward into the free slots; the new ones follow them.
  std::shared_ptr<DisplayObject>* head = slots_.data() + first_;
  std::move(head, head + index, head - count);
  std::copy(from, from + count, head + index - count);
  first_ -= count;
}

void Sprite::eraseChild(size_t index) {
  const size_t size = slots_.size() - first_;
  std::shared_ptr<DisplayObject>* head = slots_.data() + first_;
  if (index < size / 2 && size >= FRONT_ROOM_FROM) {
    // The children before it step back; their first slot is free for the next at the front.
    std::move_backward(head, head + index, head + index + 1);
    head->reset();
    ++first_;
  } else {
    slots_.erase(slots_.begin() + static_cast<std::ptrdiff_t>(first_ + index));
  }
  if (first_ == slots_.size()) {
    slots_.clear();
    first_ = 0;
  }
}

std::shared_ptr<DisplayObject> Sprite::removeChildAt(int index) {
  if (index < 0 || index >= numChildren()) return nullptr;
  std::shared_ptr<DisplayObject> child = slots_[first_ + index];
  setRequiresRedraw();
  if (Stage* stage = stage_) {
    // Views hear removedFromStage while they can still reach the stage.
    std::vector<std::shared_ptr<DisplayObject>> subtree;
    collectSubtree(child, subtree);
    for (auto& node : subtree) {
      if (node->stage_ != stage) continue;
      node->onRemovingFromStage();
      node->dispatchEventWith(REMOVED_FROM_STAGE);
    }
  }
  // Listeners may have moved it meanwhile.
  const int now = getChildIndex(child.get());
  if (now < 0) return child;
  eraseChild(static_cast<size_t>(now));
  child->parent_ = nullptr;
  if (Stage* stage = stage_) {
    std::vector<std::shared_ptr<DisplayObject>> subtree;
    collectSubtree(child, subtree);
    for (auto& node : subtree) {
      stage->forgetObject(node.get());
      node->stage_ = nullptr;
      node->onStageChanged();
    }
  }
  child->dispatchEventWith(REMOVED);
  return child;
}

void Sprite::removeChild(DisplayObject* child) {
  int index = getChildIndex(child);
  if (index >= 0) removeChildAt(index);
}

void Sprite::removeChildren(int begin, int end) {
  if (end < 0 || end > numChildren()) end = numChildren();
  begin = std::max(begin, 0);
  // From the top down, so indexes below stay valid even if listeners add children.
  for (int i = end - 1; i >= begin; --i) {
    if (i < numChildren()) removeChildAt(i);
  }
}

std::shared_ptr<DisplayObject> Sprite::getChildAt(int index) const {
  if (index < 0) index += numChildren();
  if (index < 0 || index >= numChildren()) return nullptr;
  return slots_[first_ + index];
}

std::shared_ptr<DisplayObject> Sprite::getChildByName(const std::string& name) const {
  for (const auto& child : children()) {
    if (child->name() == name) return child;
  }
  return nullptr;
}

int Sprite::getChildIndex(const DisplayObject* child) const {
  if (!child || child->parent_ != this) return -1;
  // From the last: a long list moves and takes out its newest children (its spacer, an answered
  // offer) far more often than its oldest.
  const auto all = children();
  for (size_t i = all.size(); i-- > 0;) {
    if (all[i].get() == child) return static_cast<int>(i);
  }
  return -1;
}

void Sprite::setChildIndex(const DisplayObject* child, int index) {
  int old = getChildIndex(child);
  if (old < 0) return;
  index = std::clamp(index, 0, numChildren() - 1);
  if (old == index) return;
  auto keep = slots_[first_ + old];
  eraseChild(static_cast<size_t>(old));
  insertChildren(static_cast<size_t>(index), &keep, 1);
  setRequiresRedraw();
}

void Sprite::swapChildren(const DisplayObject* a, const DisplayObject* b) {
  swapChildrenAt(getChildIndex(a), getChildIndex(b));
}

void Sprite::swapChildrenAt(int a, int b) {
  if (a < 0 || b < 0 || a >= numChildren() || b >= numChildren() || a == b) return;
  std::swap(slots_[first_ + a], slots_[first_ + b]);
  setRequiresRedraw();
}

void Sprite::setClipRect(std::optional<Rect> rect) {
  if (clipRect_ == rect) return;
  clipRect_ = rect;
  setRequiresRedraw();
}

Rect Sprite::getBounds(const DisplayObject* targetSpace) const {
  Matrix toTarget = getTransformationMatrix(targetSpace);
  bool any = false;
  Rect result;
  for (const auto& child : children()) {
    Rect r = child->getBounds(targetSpace);
    result = any ? Rect::united(result, r) : r;
    any = true;
  }
  if (!any) {
    Point origin = toTarget.transform({0, 0});
    return {origin.x, origin.y, 0, 0};
  }
  if (clipRect_) result = Rect::intersection(result, toTarget.transformBounds(*clipRect_));
  return result;
}

DisplayObject* Sprite::hitTest(Point local) {
  if (!visible() || !touchable()) return nullptr;
  if (clipRect_ && !clipRect_->contains(local)) return nullptr;
  const auto all = children();
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    DisplayObject& child = **it;
    if (!child.visible() || !child.touchable()) continue;
    Point childLocal = child.transformationMatrix().inverted().transform(local);
    if (DisplayObject* hit = child.hitTest(childLocal)) return hit;
  }
  return nullptr;
}

void Sprite::render(Painter& painter, float parentAlpha) {
  float alpha = parentAlpha * this->alpha();
  if (clipRect_) {
    painter.clipTo(*clipRect_);
    if (!painter.clipVisible()) return;
  }
  for (const auto& child : children()) {
    if (!child->visible() || child->alpha() <= 0) continue;
    painter.push(child->transformationMatrix(), *child);
    child->render(painter, alpha);
    painter.pop();
  }
}

}  // namespace fw
