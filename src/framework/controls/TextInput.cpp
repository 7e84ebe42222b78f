/*
 * Edits one line of text kept as UTF-8 in text_, with the caret counted in decoded characters.
 * Typed text and deleting keys work on a UTF-32 copy that is encoded back, after which changed()
 * lays out, restarts the caret and dispatches the event; caret moves skip the event. Focus belongs
 * to the stage: the field asks for it, and focused_ follows the FOCUS_IN and FOCUS_OUT events.
 * While focused, a chain of delayed calls on the stage's juggler blinks the caret, and
 * blinkGeneration_ retires outdated calls.
 */
#include "framework/controls/TextInput.h"

#include <algorithm>

#include "framework/controls/StageJuggler.h"
#include "framework/display/KeyEvent.h"
#include "framework/display/Stage.h"
#include "framework/display/TextInputEvent.h"
#include "framework/display/TouchEvent.h"
#include "framework/display/Utf8.h"

namespace fw {
namespace {

// Seconds between two flips, so a full on and off cycle lasts 1.06 s.
constexpr double kBlinkSec = 0.53;

// One line: line breaks and other control characters typed or pasted are dropped.
std::u32string printable(const std::string& utf8) {
  std::u32string out;
  for (char32_t c : Utf8::decode(utf8)) {
    if (c >= 0x20 && c != 0x7F) out.push_back(c);
  }
  return out;
}

}  // namespace

TextInput::TextInput(float width, float height, std::string fontName, float fontSize,
                     uint32_t color)
    : width_(std::max(0.0f, width)), height_(std::max(0.0f, height)) {
  background_ = std::make_shared<Image>();
  background_->setVisible(false);
  clip_ = std::make_shared<Sprite>();
  field_ = std::make_shared<TextField>(0, 0, "", fontName, fontSize, color);
  placeholder_ = std::make_shared<TextField>(0, 0, "", fontName, fontSize, 0x999999);
  caretQuad_ = std::make_shared<Quad>(2, fontSize, color);
  caretQuad_->setVisible(false);
  measurer_ = std::make_unique<TextField>(0, 0, "", fontName, fontSize, color);
  for (auto* f : {field_.get(), placeholder_.get()}) f->setTouchable(false);
  addChild(background_);
  addChild(clip_);
  clip_->addChild(placeholder_);
  clip_->addChild(field_);
  clip_->addChild(caretQuad_);
  addTouchListener([this](TouchEvent& e) { onTouch(e); });
  addKeyListener(KeyEvent::KEY_DOWN, [this](KeyEvent& e) { onKey(e); });
  addTextInputListener([this](TextInputEvent& e) { onText(e); });
  addEventListener(Stage::FOCUS_IN, [this](Event&) { onFocusIn(); });
  addEventListener(Stage::FOCUS_OUT, [this](Event&) { onFocusOut(); });
  // Last, because layout() dereferences all the parts made above.
  layout();
}

TextInput::~TextInput() {
  // The stage remembered at focus-in is used because the field may have left it by now. The weak
  // pointer yields null if the stage went first.
  if (auto stage = std::static_pointer_cast<Stage>(inputStage_.lock())) stage->stopTextInput();
}

void TextInput::setText(std::string text) {
  std::u32string chars = printable(text);
  // The limit counts code points, not bytes: with a limit of 4, "abcdef" becomes "abcd" and the
  // caret lands at 4.
  if (maxLength_ > 0 && static_cast<int>(chars.size()) > maxLength_) chars.resize(maxLength_);
  std::string clean = Utf8::encode(chars);
  caret_ = static_cast<int>(chars.size());
  if (clean == text_) {
    // The caret may have moved even though the text did not, so the layout is redone but no event
    // goes out.
    layout();
    return;
  }
  text_ = std::move(clean);
  changed();
}

void TextInput::setMaxLength(int characters) {
  maxLength_ = std::max(0, characters);
  if (maxLength_ > 0 && static_cast<int>(Utf8::decode(text_).size()) > maxLength_) {
    // The cut goes through setText(), so shortening the text this way also dispatches CHANGE and
    // moves the caret to the end.
    setText(text_);
  }
}

void TextInput::setPlaceholder(std::string text) {
  placeholder_->setText(std::move(text));
  layout();
}

void TextInput::setTextFormat(const std::string& fontName, float fontSize, uint32_t color,
                              float letterSpacing) {
  // The measurer must have the same format as the visible field, or the caret drifts away from the
  // letters.
  for (TextField* f : {field_.get(), measurer_.get()}) {
    f->setFontName(fontName);
    f->setFontSize(fontSize);
    f->setColor(color);
    f->setLetterSpacing(letterSpacing);
  }
  // This overwrites a colour given to setCaretColor(), so a separate caret colour has to be set
  // after the format.
  caretQuad_->setColor(color);
  layout();
}

void TextInput::setPlaceholderFormat(const std::string& fontName, float fontSize, uint32_t color,
                                     float letterSpacing) {
  placeholder_->setFontName(fontName);
  placeholder_->setFontSize(fontSize);
  placeholder_->setColor(color);
  placeholder_->setLetterSpacing(letterSpacing);
  layout();
}

void TextInput::setCaretColor(uint32_t rgb) {
  caretQuad_->setColor(rgb);
}

void TextInput::setBackground(std::shared_ptr<Texture> texture, float scale9Corner) {
  background_->setTexture(texture);
  // The old grid is dropped first; otherwise a new texture without a corner would keep the slicing
  // of the previous one.
  background_->setScale9Grid(std::nullopt);
  if (texture && scale9Corner > 0) background_->setScale9Corner(scale9Corner);
  background_->setVisible(texture != nullptr);
  layout();
}

void TextInput::setPadding(float units) {
  padding_ = std::max(0.0f, units);
  layout();
}

void TextInput::setSize(float width, float height) {
  width_ = std::max(0.0f, width);
  height_ = std::max(0.0f, height);
  layout();
}

// Overwrites the measurer's text on each call, so nothing may rely on what it held before. If "ab
// |" measures 34 and "|" measures 6, the result is 28.
float TextInput::measure(const std::string& text) const {
  // A mark after the text keeps trailing blanks, which a line does not measure otherwise.
  measurer_->setText(text + "|");
  float withMark = measurer_->textWidth();
  measurer_->setText("|");
  return withMark - measurer_->textWidth();
}

// Places everything from text_, caret_ and the size, keeping no scroll position between calls.
// With width 200 and padding 10 the inner width is 180; a caret at 250 that is 2 wide gives an
// offset of 72, so the text starts at -72 and the caret sits at 178, just inside the right edge.
void TextInput::layout() {
  background_->setSize(width_, height_);
  float innerWidth = std::max(0.0f, width_ - 2 * padding_);
  clip_->setPosition(padding_, 0);
  clip_->setClipRect(Rect{0, 0, innerWidth, height_});

  std::u32string chars = Utf8::decode(text_);
  // substr() below throws when it starts beyond the end and the caret is an index for editing, so
  // it is kept within the text here.
  caret_ = std::clamp(caret_, 0, static_cast<int>(chars.size()));
  float caretX = measure(Utf8::encode(chars.substr(0, caret_)));
  // Slide the text left just enough to keep the caret inside the box.
  float offset = std::max(0.0f, caretX + caretQuad_->width() - innerWidth);
  float lineHeight = field_->fontSize() * 1.2f;
  // A fixed sample gives the same line height whatever is typed, even nothing, so the text does
  // not jump up and down. The 1.2 factor serves only when the sample measures zero.
  measurer_->setText("Hg");
  if (measurer_->textHeight() > 0) lineHeight = measurer_->textHeight();
  float top = (height_ - lineHeight) / 2;
  field_->setText(text_);
  field_->setPosition(-offset, top);
  // Centred by its own height, since its font and size may differ from the typed text.
  placeholder_->setPosition(0, (height_ - placeholder_->textHeight()) / 2);
  placeholder_->setVisible(text_.empty());
  caretQuad_->setSize(2, lineHeight);
  caretQuad_->setPosition(caretX - offset, top);
}

void TextInput::changed() {
  layout();
  showCaret();
  // A listener may drop the last outside reference to the field; this one keeps it alive until the
  // dispatch returns.
  auto self = weak_from_this().lock();
  dispatchEventWith(CHANGE, {{"text", text_}});
}

// Inserts as much as fits: with a limit of 10 and 8 characters present, a paste of 5 adds its
// first 2. When nothing fits or nothing printable is left, neither the text nor the caret changes
// and no event is sent.
void TextInput::insert(const std::string& utf8) {
  std::u32string add = printable(utf8);
  std::u32string chars = Utf8::decode(text_);
  if (maxLength_ > 0) {
    int room = maxLength_ - static_cast<int>(chars.size());
    if (room <= 0) return;
    if (static_cast<int>(add.size()) > room) add.resize(room);
  }
  if (add.empty()) return;
  chars.insert(std::min<size_t>(caret_, chars.size()), add);
  caret_ += static_cast<int>(add.size());
  text_ = Utf8::encode(chars);
  changed();
}

// Answers for the whole box without asking the children, so a tap on the padding or on empty space
// counts as well.
DisplayObject* TextInput::hitTest(Point local) {
  if (!visible() || !touchable()) return nullptr;
  return localBounds().contains(local) ? this : nullptr;
}

void TextInput::onTouch(TouchEvent& event) {
  const Touch& touch = event.touch;
  if (touch.phase == TouchPhase::Began) {
    // Only the touch that began here last is followed; -1 means none. Its release gives focus only
    // inside the box, so dragging off before letting go cancels the tap.
    touchId_ = touch.id;
  } else if (touch.phase == TouchPhase::Cancelled && touch.id == touchId_) {
    touchId_ = -1;
  } else if (touch.phase == TouchPhase::Ended && touch.id == touchId_) {
    touchId_ = -1;
    if (localBounds().contains(touch.location(*this))) setFocus();
  }
}

void TextInput::setFocus() {
  auto self = weak_from_this().lock();
  if (stage() && self) stage()->setFocus(self);
}

void TextInput::clearFocus() {
  // The focused_ test keeps this from taking the focus away from another object.
  if (focused_ && stage()) stage()->setFocus(nullptr);
}

void TextInput::onFocusIn() {
  focused_ = true;
  if (Stage* stage = this->stage()) {
    // Remembered so that text input can be turned off on this same stage later, even after the
    // field has been removed from it.
    inputStage_ = stage->weak_from_this();
    Rect area = getBounds(stage);
    stage->startTextInput(area);
  }
  caret_ = static_cast<int>(Utf8::decode(text_).size());
  layout();
  showCaret();
}

void TextInput::onFocusOut() {
  focused_ = false;
  if (auto stage = std::static_pointer_cast<Stage>(inputStage_.lock())) stage->stopTextInput();
  inputStage_.reset();
  caretQuad_->setVisible(false);
  // Makes a blink call still waiting in the juggler return without showing the caret again.
  ++blinkGeneration_;
}

void TextInput::showCaret() {
  if (!focused_) return;
  // Typing shows the caret at once and starts its rhythm over.
  ++blinkGeneration_;
  caretQuad_->setVisible(true);
  scheduleBlink();
}

// Without a juggler the caret simply stays lit. The lambda holds a bare this, so the weak pointer
// goes along as its guard. If a key is typed while a call of generation 5 waits, showCaret() moves
// on to 6 and starts a new chain; the old call sees the mismatch and stops, so two chains never
// flip the caret together.
void TextInput::scheduleBlink() {
  Juggler* juggler = StageJuggler::find(*this);
  if (!juggler) return;
  // One call at a time, each setting up the next: once the focus is gone (or the field left
  // the stage) the chain ends by itself and the juggler can rest.
  uint64_t generation = blinkGeneration_;
  std::weak_ptr<DisplayObject> weak = weak_from_this();
  juggler->add(DelayedCall(
                   [this, generation] {
                     if (generation != blinkGeneration_ || !focused_ || !stage()) return;
                     caretQuad_->setVisible(!caretQuad_->visible());
                     scheduleBlink();
                   },
                   kBlinkSec)
                   .setTarget(this)
                   .setGuard(std::weak_ptr<const void>(weak)));
}

void TextInput::onKey(KeyEvent& event) {
  if (!focused_) return;
  std::u32string chars = Utf8::decode(text_);
  int length = static_cast<int>(chars.size());
  // The keys that edit are the field's own: they do not also page or scroll what lies behind.
  switch (event.key) {
    case Key::Enter:
    case Key::Backspace:
    case Key::Delete:
    case Key::Left:
    case Key::Right:
    case Key::Home:
    case Key::End:
      event.stopPropagation();
      break;
    default:
      break;
  }
  switch (event.key) {
    case Key::Enter: {
      // Held for the same reason as in changed(): the listener may close the view that owns this
      // field.
      auto self = weak_from_this().lock();
      dispatchEventWith(ENTER, {{"text", text_}});
      return;
    }
    case Key::Backspace:
      if (caret_ == 0) return;
      // The caret stands between characters: with "abc" and caret 2 this removes "b" and leaves
      // caret 1. Delete removes the character after the caret, so the caret stays.
      chars.erase(caret_ - 1, 1);
      --caret_;
      break;
    case Key::Delete:
      if (caret_ >= length) return;
      chars.erase(caret_, 1);
      break;
    case Key::Left:
      caret_ = std::max(0, caret_ - 1);
      // Moving the caret can slide the text, so a layout is needed, but the text is the same and
      // changed() is not called.
      layout();
      showCaret();
      return;
    case Key::Right:
      caret_ = std::min(length, caret_ + 1);
      layout();
      showCaret();
      return;
    case Key::Home:
      caret_ = 0;
      layout();
      showCaret();
      return;
    case Key::End:
      caret_ = length;
      layout();
      showCaret();
      return;
    default:
      return;
  }
  text_ = Utf8::encode(chars);
  changed();
}

void TextInput::onText(TextInputEvent& event) {
  if (focused_) insert(event.text);
}

}  // namespace fw
