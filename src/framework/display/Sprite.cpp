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
  for (auto& child : children_) {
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
  children_.insert(children_.begin() + index, child);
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
  children_.insert(children_.begin() + index, fresh.begin(), fresh.end());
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
    if (node->stage_ == stage) node->dispatchEventWith(ADDED_TO_STAGE);
  }
}

std::shared_ptr<DisplayObject> Sprite::removeChildAt(int index) {
  if (index < 0 || index >= numChildren()) return nullptr;
  std::shared_ptr<DisplayObject> child = children_[index];
  setRequiresRedraw();
  if (Stage* stage = stage_) {
    // Views hear removedFromStage while they can still reach the stage.
    std::vector<std::shared_ptr<DisplayObject>> subtree;
    collectSubtree(child, subtree);
    for (auto& node : subtree) {
      if (node->stage_ == stage) node->dispatchEventWith(REMOVED_FROM_STAGE);
    }
  }
  // Listeners may have moved it meanwhile.
  auto it = std::find(children_.begin(), children_.end(), child);
  if (it == children_.end()) return child;
  children_.erase(it);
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
  return children_[index];
}

std::shared_ptr<DisplayObject> Sprite::getChildByName(const std::string& name) const {
  for (const auto& child : children_) {
    if (child->name() == name) return child;
  }
  return nullptr;
}

int Sprite::getChildIndex(const DisplayObject* child) const {
  for (size_t i = 0; i < children_.size(); ++i) {
    if (children_[i].get() == child) return static_cast<int>(i);
  }
  return -1;
}

void Sprite::setChildIndex(const DisplayObject* child, int index) {
  int old = getChildIndex(child);
  if (old < 0) return;
  index = std::clamp(index, 0, numChildren() - 1);
  if (old == index) return;
  auto keep = children_[old];
  children_.erase(children_.begin() + old);
  children_.insert(children_.begin() + index, keep);
  setRequiresRedraw();
}

void Sprite::swapChildren(const DisplayObject* a, const DisplayObject* b) {
  swapChildrenAt(getChildIndex(a), getChildIndex(b));
}

void Sprite::swapChildrenAt(int a, int b) {
  if (a < 0 || b < 0 || a >= numChildren() || b >= numChildren() || a == b) return;
  std::swap(children_[a], children_[b]);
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
  for (const auto& child : children_) {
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
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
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
  for (const auto& child : children_) {
    if (!child->visible() || child->alpha() <= 0) continue;
    painter.push(child->transformationMatrix(), *child);
    child->render(painter, alpha);
    painter.pop();
  }
}

}  // namespace fw
