/*
 * Lays out an icon and a translated line side by side, then fits a pill around them and centres
 * it.
 */
#include "view/components/chat/entries/TextToSpeech.h"

#include <algorithm>

#include "framework/display/Image.h"
#include "framework/display/TextField.h"
#include "view/components/chat/ChatStyle.h"

namespace vedra {

TextToSpeech::TextToSpeech(ChatHost& host, NodePtr node, bool sound)
    : ChatListEntry(host, "texttospeech"), node_(std::move(node)), sound_(sound) {}

void TextToSpeech::buildEntry() {
  const float iconW = 31 * sy(), iconH = 41 * sy();
  const float left = 20 * sx(), top = 10 * sy();
  auto pill = addChild(std::make_shared<fw::Image>(chat.assets().getTexture("texttospeech_bg")));
  pill->setScale9Corner(15);
  auto icon = std::make_shared<fw::Image>(chat.assets().getTexture("micro_icon"));
  icon->setSize(iconW, iconH);
  icon->setPosition(left, top);
  addChild(icon);
  auto text =
      std::make_shared<fw::TextField>(0, 0, chat.transl(node_->text("text_id")), "Lato-Light",
                                      typeSize(28), chat.chatColor("texttospeech", 0x8FB8FF));
  text->setLetterSpacing(ChatStyle::letterSpacing(-4));
  // The text is centred on the icon's height, whatever its size.
  text->setPosition(left + iconW + 14 * sx(), top + (iconH - text->textHeight()) / 2);
  addChild(text);
  // Sized last, from the measured text: at scale 1 the text starts at 65, so one 200 wide gives a
  // pill of 285 x 61.
  pill->setSize(text->x() + text->textWidth() + 20 * sx(), iconH + 2 * top);
  // A pill wider than the stage starts at its left edge instead of a negative x.
  setX(std::max(0.0f, (stageWidth() - pill->width()) / 2));
  if (sound_ && !remeasuring()) chat.playSound("texttospeech");
}

}  // namespace vedra
