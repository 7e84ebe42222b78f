/*
 * Keeps the geometry, look and event flow of one node in the display tree. Geometry setters only
 * store a value, mark the cached matrix stale and ask the stage for a redraw; the matrix is
 * composed when a query next needs it. Bounds and point conversions chain those matrices up the
 * parent links, while events climb the same links through a list fixed before the first listener
 * runs. Filters are shared, but each points back at the one object wearing it, so both ends must
 * change together.
 */
#include "framework/display/DisplayObject.h"

#include <cmath>
#include <vector>

#include "framework/display/KeyEvent.h"
#include "framework/display/Sprite.h"
#include "framework/display/Stage.h"
#include "framework/display/TextInputEvent.h"
#include "framework/display/TouchEvent.h"
#include "framework/display/WheelEvent.h"

namespace fw {
namespace {

// Listeners get the typed event only when one was dispatched; a plain Event of the same name
// (someone calling dispatchEventWith("touch")) is passed over instead of being miscast.
template <typename E>
EventDispatcher::Listener typed(InputEventKind kind, std::function<void(E&)> fn) {
  return [kind, fn = std::move(fn)](Event& event) {
    // The cast rests on this comparison alone, so the kind passed to typed must be the one that
    // belongs to E.
    if (InputEventRegistry::kindOf(&event) == kind) fn(static_cast<E&>(event));
  };
}

// NaN equals nothing, itself included: once stored, it would spoil the matrix and make every later
// NaN count as a change. Refusing it keeps the old value.
bool setIfChanged(float& field, float value) {
  if (field == value || std::isnan(value)) return false;
  field = value;
  return true;
}

}  // namespace

// A filter can outlive this object through another shared_ptr, and its owner_ is a plain pointer
// that would dangle if it were not cleared here.
DisplayObject::~DisplayObject() {
  if (colorFilter_) colorFilter_->owner_ = nullptr;
  if (blurFilter_) blurFilter_->owner_ = nullptr;
}

void DisplayObject::transformChanged() {
  matrixDirty_ = true;
  setRequiresRedraw();
}

void DisplayObject::setRequiresRedraw() {
  if (stage_) stage_->markDirty();
}

void DisplayObject::setX(float value) {
  if (setIfChanged(x_, value)) transformChanged();
}
void DisplayObject::setY(float value) {
  if (setIfChanged(y_, value)) transformChanged();
}
void DisplayObject::setPosition(float x, float y) {
  bool changed = setIfChanged(x_, x);
  // `|=` runs the second setter whatever the first returned; with `||`, a changed x would leave y
  // unstored.
  changed |= setIfChanged(y_, y);
  if (changed) transformChanged();
}
void DisplayObject::setScaleX(float value) {
  if (setIfChanged(scaleX_, value)) transformChanged();
}
void DisplayObject::setScaleY(float value) {
  if (setIfChanged(scaleY_, value)) transformChanged();
}
void DisplayObject::setScale(float value) {
  bool changed = setIfChanged(scaleX_, value);
  changed |= setIfChanged(scaleY_, value);
  if (changed) transformChanged();
}
void DisplayObject::setPivotX(float value) {
  if (setIfChanged(pivotX_, value)) transformChanged();
}
void DisplayObject::setPivotY(float value) {
  if (setIfChanged(pivotY_, value)) transformChanged();
}
void DisplayObject::setPivot(float x, float y) {
  bool changed = setIfChanged(pivotX_, x);
  changed |= setIfChanged(pivotY_, y);
  if (changed) transformChanged();
}
void DisplayObject::setRotation(float radians) {
  if (setIfChanged(rotation_, radians)) transformChanged();
}
void DisplayObject::setAlpha(float value) {
  // NaN fails both comparisons and passes through the clamp, then setIfChanged turns it away.
  // Alpha is no part of the matrix, so a redraw request is enough.
  value = value < 0 ? 0 : (value > 1 ? 1 : value);
  if (setIfChanged(alpha_, value)) setRequiresRedraw();
}
void DisplayObject::setVisible(bool value) {
  if (visible_ == value) return;
  visible_ = value;
  setRequiresRedraw();
}

float DisplayObject::width() const {
  return bounds().width;
}
float DisplayObject::height() const {
  return bounds().height;
}

void DisplayObject::setWidth(float value) {
  float current = width();
  // Scales by the ratio of wanted to current width: at scaleX 0.5 and width 50, asking for 100
  // gives 0.5 * 100 / 50 = 1. A width of 0 offers no ratio, so the scale then stays as it is.
  if (current != 0 && std::isfinite(value)) setScaleX(scaleX_ * value / current);
}

void DisplayObject::setHeight(float value) {
  float current = height();
  if (current != 0 && std::isfinite(value)) setScaleY(scaleY_ * value / current);
}

DisplayObject* DisplayObject::root() {
  DisplayObject* node = this;
  while (node->parent_) node = node->parent_;
  return node;
}

void DisplayObject::removeFromParent() {
  // The parent may hold the last shared_ptr, so this object can be gone when the call returns;
  // nothing here may touch members afterwards.
  if (parent_) parent_->removeChild(this);
}

bool DisplayObject::isAncestorOf(const DisplayObject* other) const {
  for (const DisplayObject* node = other; node; node = node->parent_) {
    if (node == this) return true;
  }
  return false;
}

const Matrix& DisplayObject::transformationMatrix() const {
  if (matrixDirty_) {
    matrix_ = Matrix::compose(x_, y_, scaleX_, scaleY_, rotation_, pivotX_, pivotY_);
    matrixDirty_ = false;
  }
  return matrix_;
}

Matrix DisplayObject::getTransformationMatrix(const DisplayObject* targetSpace) const {
  Matrix result;
  const DisplayObject* node = this;
  // Walking up reaches an ancestor target (or the global space) directly.
  while (node && node != targetSpace) {
    // Own transform first, then each parent's. With x 10 inside a parent at x 100 and scale 2,
    // local 0 becomes 10, then 10 * 2 + 100 = 120.
    result = result.concat(node->transformationMatrix());
    node = node->parent_;
  }
  // A null target also ends here, as node is null by then. The line below therefore has a real
  // target, and its nested call with nullptr goes no deeper.
  if (node == targetSpace) return result;
  // The target lies elsewhere: go through the global space.
  return result.concat(targetSpace->getTransformationMatrix(nullptr).inverted());
}

const DisplayObject* DisplayObject::parentSpace() const {
  return parent_;
}

Rect DisplayObject::getBounds(const DisplayObject* targetSpace) const {
  return getTransformationMatrix(targetSpace).transformBounds(localBounds());
}

Point DisplayObject::localToGlobal(Point local) const {
  return getTransformationMatrix(nullptr).transform(local);
}

Point DisplayObject::globalToLocal(Point global) const {
  return getTransformationMatrix(nullptr).inverted().transform(global);
}

DisplayObject* DisplayObject::hitTest(Point local) {
  if (!visible_ || !touchable_) return nullptr;
  return localBounds().contains(local) ? this : nullptr;
}

void DisplayObject::setColorFilter(std::shared_ptr<ColorFilter> filter) {
  if (filter == colorFilter_) return;
  if (colorFilter_) colorFilter_->owner_ = nullptr;
  // A filter belongs to one object; taking it from another leaves that one unfiltered.
  if (filter && filter->owner_ && filter->owner_ != this) filter->owner_->setColorFilter(nullptr);
  colorFilter_ = std::move(filter);
  if (colorFilter_) colorFilter_->owner_ = this;
  setRequiresRedraw();
}

void DisplayObject::setBlurFilter(std::shared_ptr<BlurFilter> filter) {
  if (filter == blurFilter_) return;
  if (blurFilter_) blurFilter_->owner_ = nullptr;
  if (filter && filter->owner_ && filter->owner_ != this) filter->owner_->setBlurFilter(nullptr);
  blurFilter_ = std::move(filter);
  if (blurFilter_) blurFilter_->owner_ = this;
  setRequiresRedraw();
}

EventDispatcher::ListenerId DisplayObject::addTouchListener(std::function<void(TouchEvent&)> fn) {
  return addEventListener(TouchEvent::TOUCH, typed(InputEventKind::Touch, std::move(fn)));
}

EventDispatcher::ListenerId DisplayObject::addWheelListener(std::function<void(WheelEvent&)> fn) {
  return addEventListener(WheelEvent::WHEEL, typed(InputEventKind::Wheel, std::move(fn)));
}

EventDispatcher::ListenerId DisplayObject::addKeyListener(const std::string& type,
                                                          std::function<void(KeyEvent&)> fn) {
  return addEventListener(type, typed(InputEventKind::Key, std::move(fn)));
}

EventDispatcher::ListenerId DisplayObject::addTextInputListener(
    std::function<void(TextInputEvent&)> fn) {
  return addEventListener(TextInputEvent::TEXT_INPUT,
                          typed(InputEventKind::TextInput, std::move(fn)));
}

void DisplayObject::dispatchBubbling(Event& event) {
  // A target set beforehand is kept, so listeners see the object the event was first meant for.
  if (!event.target) event.target = this;
  // Owners kept alive while listeners run; objects not held by a shared_ptr go as they are.
  std::vector<std::shared_ptr<DisplayObject>> keep;
  std::vector<DisplayObject*> chain;
  for (DisplayObject* node = this; node; node = node->parent_) {
    // Added before the bubbles check, so an event that does not bubble still reaches this object.
    chain.push_back(node);
    if (auto shared = node->weak_from_this().lock()) keep.push_back(std::move(shared));
    if (!event.bubbles) break;
  }
  for (DisplayObject* node : chain) {
    node->invokeListeners(event);
    // Checked only after a node's listeners were invoked: stopping spares the ancestors further
    // up.
    if (event.stopped) break;
  }
}

EventDispatcher* DisplayObject::bubbleParent() const {
  return parent_;
}

}  // namespace fw
