#pragma once
// The base of everything in the display tree. Held by std::shared_ptr (make them with
// std::make_shared); a parent owns its children, a child knows its parent by a plain pointer.
// Used only on the UI thread.
//
// Any change that alters what is drawn marks the stage for a redraw; the stage draws on the next
// frame and only then (see Stage). Sizes and positions are in the parent's units; the stage's
// units are its design or pixel units (see Stage).
//
// Events dispatched here: "added" / "removed" on the object itself when it gets or loses a
// parent; "addedToStage" / "removedFromStage" on the object and every object below it when the
// subtree joins or leaves a stage (a view builds its children just before the first and drops
// them just before the second, in onAddedToStage / onRemovingFromStage); TouchEvent, WheelEvent, KeyEvent, TextInputEvent, bubbling up to the stage.
#include <functional>
#include <memory>
#include <string>

#include "framework/core/EventDispatcher.h"
#include "framework/display/BlurFilter.h"
#include "framework/display/ColorFilter.h"
#include "framework/display/Matrix.h"
#include "framework/display/Point.h"
#include "framework/display/Rect.h"

namespace fw {

class Sprite;
class Stage;
class Painter;
struct TouchEvent;
struct WheelEvent;
struct KeyEvent;
struct TextInputEvent;

class DisplayObject : public EventDispatcher, public std::enable_shared_from_this<DisplayObject> {
 public:
  static constexpr const char* ADDED = "added";
  static constexpr const char* REMOVED = "removed";
  static constexpr const char* ADDED_TO_STAGE = "addedToStage";
  static constexpr const char* REMOVED_FROM_STAGE = "removedFromStage";

  DisplayObject() = default;
  ~DisplayObject() override;
  DisplayObject(const DisplayObject&) = delete;
  DisplayObject& operator=(const DisplayObject&) = delete;

  float x() const { return x_; }
  float y() const { return y_; }
  void setX(float value);
  void setY(float value);
  void setPosition(float x, float y);
  float scaleX() const { return scaleX_; }
  float scaleY() const { return scaleY_; }
  void setScaleX(float value);
  void setScaleY(float value);
  void setScale(float value);  // both axes
  // The point of the object (in its own units) that sits at x, y and that it turns around.
  float pivotX() const { return pivotX_; }
  float pivotY() const { return pivotY_; }
  void setPivotX(float value);
  void setPivotY(float value);
  void setPivot(float x, float y);
  float rotation() const { return rotation_; }  // radians, clockwise on screen
  void setRotation(float radians);
  // 0..1; multiplies with the alpha of every ancestor. An object at alpha 0 is not drawn but
  // still takes touches (a transparent button).
  float alpha() const { return alpha_; }
  void setAlpha(float value);
  // An invisible object is neither drawn nor hit.
  bool visible() const { return visible_; }
  void setVisible(bool value);
  // An untouchable object (and everything below it) is passed over by hit testing.
  bool touchable() const { return touchable_; }
  void setTouchable(bool value) { touchable_ = value; }
  const std::string& name() const { return name_; }
  void setName(std::string value) { name_ = std::move(value); }

  // The size of the bounds in the parent's units. Setting it changes the scale here; objects with
  // a size of their own (Quad, Image, TextField) change that size instead.
  virtual float width() const;
  virtual float height() const;
  virtual void setWidth(float value);
  virtual void setHeight(float value);

  Sprite* parent() const { return parent_; }
  // The stage this object is on, or nullptr.
  Stage* stage() const { return stage_; }
  // The topmost ancestor (the stage when on one).
  DisplayObject* root();
  // Removes this object from its parent. Keep a shared_ptr if it should live on.
  void removeFromParent();
  // True when this is `other` or one of its ancestors.
  bool isAncestorOf(const DisplayObject* other) const;

  // The local (own units) → parent transform.
  const Matrix& transformationMatrix() const;
  // The transform from this object's units to targetSpace's units; nullptr: to the root.
  Matrix getTransformationMatrix(const DisplayObject* targetSpace) const;
  // Bounds in targetSpace's units (nullptr: the root's). bounds() is in the parent's units.
  virtual Rect getBounds(const DisplayObject* targetSpace) const;
  Rect bounds() const { return getBounds(parentSpace()); }
  Point localToGlobal(Point local) const;
  Point globalToLocal(Point global) const;

  // The object hit at `local` (own units), or nullptr. Invisible and untouchable objects are not
  // hit; containers return the child hit.
  virtual DisplayObject* hitTest(Point local);

  // Filters (see ColorFilter.h, BlurFilter.h). Passing nullptr removes one.
  void setColorFilter(std::shared_ptr<ColorFilter> filter);
  const std::shared_ptr<ColorFilter>& colorFilter() const { return colorFilter_; }
  void setBlurFilter(std::shared_ptr<BlurFilter> filter);
  const std::shared_ptr<BlurFilter>& blurFilter() const { return blurFilter_; }

  // Typed listeners for the input events (see Touch.h for how touches travel).
  ListenerId addTouchListener(std::function<void(TouchEvent&)> fn);
  ListenerId addWheelListener(std::function<void(WheelEvent&)> fn);
  ListenerId addKeyListener(const std::string& type, std::function<void(KeyEvent&)> fn);
  ListenerId addTextInputListener(std::function<void(TextInputEvent&)> fn);

  // Dispatches an event here and, if it bubbles, up the parents; the chain is held alive while
  // listeners run, so a listener may remove or drop any object of it.
  void dispatchBubbling(Event& event);

  // Draws the object into painter (the stage calls this). parentAlpha is the product of the
  // ancestors' alphas.
  virtual void render(Painter& painter, float parentAlpha) { (void)painter, (void)parentAlpha; }

  // Asks the stage (if any) for a redraw. Subclasses call it when their look changes.
  void setRequiresRedraw();

 protected:
  EventDispatcher* bubbleParent() const override;
  // Own content bounds in own units (for objects without children).
  virtual Rect localBounds() const { return {}; }
  // Called when the stage changes (attach/detach), before the events go out.
  virtual void onStageChanged() {}
  // Called just before this object's own "addedToStage" goes out, once the whole subtree is on
  // the stage, and just before its "removedFromStage", while it can still reach the stage. A
  // view builds and drops itself here: it needs no listener of its own for that, so a long
  // history of entries waiting off the display holds less and costs less to bring in.
  virtual void onAddedToStage() {}
  virtual void onRemovingFromStage() {}

 private:
  friend class Sprite;
  friend class Stage;
  const DisplayObject* parentSpace() const;
  void transformChanged();

  float x_ = 0, y_ = 0;
  float scaleX_ = 1, scaleY_ = 1;
  float pivotX_ = 0, pivotY_ = 0;
  float rotation_ = 0;
  float alpha_ = 1;
  bool visible_ = true;
  bool touchable_ = true;
  std::string name_;
  Sprite* parent_ = nullptr;
  Stage* stage_ = nullptr;
  std::shared_ptr<ColorFilter> colorFilter_;
  std::shared_ptr<BlurFilter> blurFilter_;
  mutable Matrix matrix_;
  mutable bool matrixDirty_ = true;
};

}  // namespace fw
