/*
 * Builds a bubble from a node and its Style. The text is measured first, because its size decides
 * the bubble's width and where the time row goes; the background is sized last and the tail laid
 * over it. All of it hangs in one body sprite, so the first show can move the bubble without
 * changing the entry's own position. Subclasses reserve room beside the time through marksWidth
 * and fill it in placeMarks.
 */
#include "view/components/chat/entries/ChatMessage.h"

#include <algorithm>

#include "framework/animation/Juggler.h"
#include "framework/animation/Tween.h"
#include "framework/display/Image.h"
#include "framework/display/Sprite.h"
#include "framework/display/TextField.h"
#include "view/components/chat/ChatDates.h"
#include "view/components/chat/ChatStyle.h"

namespace vedra {
namespace {
constexpr float EDGE = 24 + 7;  // stage edge to the bubble, design units
constexpr float TEXT_TOP = 14;
constexpr float TIME_GAP = 2;
constexpr float BOTTOM = 10;        // below the time
constexpr float TAIL_OVERLAP = 12;  // of the tail over the bubble: its corner's whole rounding
}  // namespace

ChatMessage::ChatMessage(ChatHost& host, std::string type, Style style, NodePtr node, bool sound,
                         bool arrow)
    : ChatListEntry(host, std::move(type)),
      style_(style),
      node_(std::move(node)),
      sound_(sound),
      arrow_(arrow) {}

uint32_t ChatMessage::timeColor(ChatHost& chat) const {
  const uint32_t contact = chat.chatColor("message_time", 0x9FB3D6);
  // The player's bubble may name a time colour of its own where the contact's would not read.
  return style_.right ? chat.chatColor("message_time_right", contact) : contact;
}

void ChatMessage::buildEntry() {
  const float margin = style_.margin * sx();
  const float maxWidth = stageWidth() * 0.8f;
  body_ = addChild(std::make_shared<fw::Sprite>());
  bubble_ = body_->addChild(std::make_shared<fw::Image>(chat.assets().getTexture(style_.bubble)));
  bubble_->setScale9Corner(style_.corner);

  text_ = std::make_shared<fw::TextField>(0, 0, chat.transl(node_->text("text_id")), "Lato-Light",
                                          typeSize(30), chat.chatColor(style_.textColor));
  text_->setLetterSpacing(ChatStyle::letterSpacing(style_.letterSpacing));
  auto time = std::make_shared<fw::TextField>(0, 0, ChatDates::getTime(node_->date_start),
                                              "Lato-Light", typeSize(18), timeColor(chat));
  // The marks count towards the row, so a one-word answer still gets a bubble wide enough for its
  // time and ticks.
  const float timeRow = time->textWidth() + marksWidth();
  float width = maxWidth;
  // At scale 1 the limit is 512 and the margin 60: a text 100 wide over a time row of 70 gives a
  // bubble of 160, while a text of 452 or more wraps at 452.
  if (text_->textWidth() + margin < maxWidth) {
    width = std::max(text_->textWidth(), timeRow) + margin;
  } else {
    text_->setWordWrap(true);
    text_->setSize(maxWidth - margin, 0);
  }
  text_->setPosition(margin / 2, TEXT_TOP * sy());
  body_->addChild(text_);
  const float timeTop = text_->y() + text_->textHeight() + TIME_GAP * sy();
  const float timeRight = width - margin / 2;
  time->setPosition(timeRight - timeRow, timeTop);
  body_->addChild(time);
  placeMarks(timeRight - marksWidth(), timeTop);
  bubble_->setSize(width, timeTop + time->textHeight() + BOTTOM * sy());

  const float edge = EDGE * sx();
  body_->setX(style_.right ? stageWidth() - edge - width : edge);
  if (auto arrow = chat.assets().getTextureAsImage(style_.arrow)) {
    arrow->setSize(24 * sy(), 20 * sy());
    // Over the bubble, covering its rounded corner: tail and bubble are one shape.
    const float overlap = TAIL_OVERLAP * sy();
    // Half of the 24 wide tail sticks out: at scale 1 the left one starts at -12, the right one at
    // width - 12.
    arrow->setX(style_.right ? width - overlap : overlap - arrow->width());
    arrow->setVisible(arrow_);
    body_->addChildAt(arrow, body_->getChildIndex(bubble_.get()) + 1);
  }
  // A change of text size builds the bubble again, which must not replay the arrival sound.
  if (sound_ && !remeasuring()) chat.playSound(style_.sound);
}

void ChatMessage::firstShow() {
  // History messages stay in place, as does a run's first message where the style asks for it.
  if (!sound_ || (style_.moveNeedsArrowOff && arrow_) || !body_ || lessMotion()) return;
  body_->setY(MOVE_IN * sy());
  app.juggler().add(fw::Tween(this, MOVE_IN_SECONDS)
                        .animate(body_.get(), &fw::DisplayObject::y, &fw::DisplayObject::setY, 0)
                        .setGuard(lifetime));
}

}  // namespace vedra
