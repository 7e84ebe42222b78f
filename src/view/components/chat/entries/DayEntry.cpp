/*
 * Builds the label first and sizes the pill from its measured text, so a rebuild at another text
 * size fits and centres the pill again.
 */
#include "view/components/chat/entries/DayEntry.h"

#include "framework/display/Image.h"
#include "framework/display/TextField.h"
#include "view/components/chat/ChatStyle.h"

namespace vedra {

DayEntry::DayEntry(ChatHost& host, std::string label)
    : ChatListEntry(host, "dayentry"), label_(std::move(label)) {}

void DayEntry::buildEntry() {
  auto text = std::make_shared<fw::TextField>(0, 0, label_, "Lato-Light", typeSize(28),
                                              chat.chatColor("message_day", 0x8FA4C8));
  text->setLetterSpacing(ChatStyle::letterSpacing(-4));
  const float padX = 16 * sx();
  const float padY = 22 * sy();
  auto pill = std::make_shared<fw::Image>(chat.assets().getTexture("dayentry_bg"));
  pill->setScale9Corner(15);
  // At scale 1 a label measuring 100 x 34 gets a pill of 134 x 69. The pill is added before the
  // text, so it lies behind it.
  pill->setSize(text->textWidth() + 2 * padX + 2, text->textHeight() + 2 * padY - 9 * sy());
  addChild(pill);
  text->setPosition(padX, padY);
  addChild(text);
  setX((stageWidth() - pill->width()) / 2);
}

}  // namespace vedra
