#pragma once
// A button with picture skins for its states (up, down, disabled) and an optional centred label.
// It reacts to the whole of its box, so a transparent button still takes taps. A touch that
// ends on it (give or take dragMargin) dispatches "triggered"; a touch taken over by a scroller
// (Cancelled) does not. Used only on the UI thread.
#include <memory>
#include <string>

#include "framework/display/Image.h"
#include "framework/display/Sprite.h"
#include "framework/display/TextField.h"
#include "framework/display/Texture.h"

namespace fw {

struct TouchEvent;

class Button : public Sprite {
 public:
  static constexpr const char* TRIGGERED = "triggered";

  explicit Button(std::shared_ptr<Texture> upSkin = nullptr, std::string label = "",
                  std::shared_ptr<Texture> downSkin = nullptr,
                  std::shared_ptr<Texture> disabledSkin = nullptr);
  ~Button() override;

  // Without a down skin the up skin shrinks to downScale while pressed; without a disabled one
  // the up skin shows at half alpha.
  void setUpSkin(std::shared_ptr<Texture> texture);
  void setDownSkin(std::shared_ptr<Texture> texture);
  void setDisabledSkin(std::shared_ptr<Texture> texture);
  // Nine-slice skins: the corners keep this size when the button is larger than its picture.
  void setScale9Corner(float corner);

  const std::string& label() const { return label_->text(); }
  void setLabel(std::string text);
  // For the label's font, size, colour, letter spacing and wrapping.
  TextField& labelField() { return *label_; }

  // The box; by default the up skin's size.
  void setSize(float width, float height);
  float width() const override { return width_ * scaleX(); }
  float height() const override { return height_ * scaleY(); }
  void setWidth(float value) override { setSize(value / scaleX(), height_); }
  void setHeight(float value) override { setSize(width_, value / scaleY()); }

  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);
  bool isDown() const { return down_; }
  void setDownScale(float scale);
  void setDragMargin(float units) { dragMargin_ = units; }

  DisplayObject* hitTest(Point local) override;

 protected:
  enum class State { Up, Down, Disabled };
  State state() const { return !enabled_ ? State::Disabled : (down_ ? State::Down : State::Up); }
  // The picture for a state, or nullptr when the state has none of its own.
  virtual std::shared_ptr<Texture> skinFor(State state) const;
  // After "triggered" went out (toggle buttons flip here).
  virtual void onTriggered() {}
  void refresh();
  Rect localBounds() const override { return {0, 0, width_, height_}; }
  void onStageChanged() override;

 private:
  void onTouch(TouchEvent& event);
  void layoutLabel();

  std::shared_ptr<Texture> up_, downSkin_, disabled_;
  std::shared_ptr<Sprite> content_;  // shrinks about the centre while pressed
  std::shared_ptr<Image> skin_;
  std::shared_ptr<TextField> label_;
  float width_ = 0, height_ = 0;
  bool sizeSet_ = false;  // setSize() was called: the skin no longer decides
  bool enabled_ = true;
  bool down_ = false;
  int touchId_ = -1;  // the touch that pressed it
  float downScale_ = 0.95f;
  float dragMargin_ = 20;  // units around the box a pressing finger may stray
  std::optional<float> corner_;
};

}  // namespace fw
