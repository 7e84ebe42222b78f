#pragma once
// A one-line text field the player types into. A tap gives it the stage's focus, which turns on
// the system's text input (on-screen keyboard, input methods) and a blinking caret; typed text
// goes in at the caret, Backspace/Delete/Left/Right/Home/End edit, Enter dispatches "enter".
// While it is empty the placeholder shows, in its own font and colour. Text longer than the box
// slides left so the caret stays in view. Every change dispatches "change".
// Used only on the UI thread.
#include <cstdint>
#include <memory>
#include <string>

#include "framework/display/Image.h"
#include "framework/display/Quad.h"
#include "framework/display/Sprite.h"
#include "framework/display/TextField.h"

namespace fw {

struct KeyEvent;
struct TextInputEvent;
struct TouchEvent;

class TextInput : public Sprite {
 public:
  static constexpr const char* CHANGE = "change";
  static constexpr const char* ENTER = "enter";

  TextInput(float width, float height, std::string fontName = "Lato-Regular", float fontSize = 30,
            uint32_t color = 0x000000);
  ~TextInput() override;

  const std::string& text() const { return text_; }
  // Cut to the maximum length; the caret goes to the end.
  void setText(std::string text);
  // In characters; 0: no limit.
  void setMaxLength(int characters);
  int maxLength() const { return maxLength_; }

  const std::string& placeholder() const { return placeholder_->text(); }
  void setPlaceholder(std::string text);
  // Font, size, colour and spacing of the typed text and of the placeholder.
  void setTextFormat(const std::string& fontName, float fontSize, uint32_t color,
                     float letterSpacing = 0);
  void setPlaceholderFormat(const std::string& fontName, float fontSize, uint32_t color,
                            float letterSpacing = 0);
  void setCaretColor(uint32_t rgb);
  void setBackground(std::shared_ptr<Texture> texture, float scale9Corner = 0);
  void setPadding(float units);

  void setSize(float width, float height);
  float width() const override { return width_ * scaleX(); }
  float height() const override { return height_ * scaleY(); }

  bool hasFocus() const { return focused_; }
  // Takes or gives up the stage's focus (only while on a stage).
  void setFocus();
  void clearFocus();
  int caretIndex() const { return caret_; }  // in characters
  bool caretVisible() const { return caretQuad_->visible(); }
  bool placeholderVisible() const { return placeholder_->visible(); }

  DisplayObject* hitTest(Point local) override;

 protected:
  Rect localBounds() const override { return {0, 0, width_, height_}; }

 private:
  void onTouch(TouchEvent& event);
  void onKey(KeyEvent& event);
  void onText(TextInputEvent& event);
  void onFocusIn();
  void onFocusOut();
  void insert(const std::string& utf8);
  void changed();
  void layout();
  void showCaret();
  void scheduleBlink();
  float measure(const std::string& text) const;

  float width_, height_;
  float padding_ = 10;
  std::string text_;
  int caret_ = 0;  // characters before the caret
  int maxLength_ = 0;
  bool focused_ = false;
  int touchId_ = -1;
  std::weak_ptr<DisplayObject> inputStage_;  // the stage whose text input we turned on
  std::shared_ptr<Image> background_;
  std::shared_ptr<Sprite> clip_;  // the padded box; text slides inside it
  std::shared_ptr<TextField> field_;
  std::shared_ptr<TextField> placeholder_;
  std::shared_ptr<Quad> caretQuad_;
  std::unique_ptr<TextField> measurer_;  // off the tree: widths of text before the caret
  uint64_t blinkGeneration_ = 0;         // a blink call of an older generation does nothing
};

}  // namespace fw
