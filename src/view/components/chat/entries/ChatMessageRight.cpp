/*
 * Supplies ChatMessage with the look of the right side; ChatMessageUser starts from the same
 * style(), so a change here alters both.
 */
#include "view/components/chat/entries/ChatMessageRight.h"

namespace vedra {

// moveNeedsArrowOff keeps its default of true, so a bubble with a tail does not move in.
ChatMessage::Style ChatMessageRight::style() {
  Style s;
  s.right = true;
  s.bubble = "message_right_bg";
  s.corner = 15;
  s.arrow = "bubble_arrow_right";
  s.textColor = "message_right";
  s.letterSpacing = -4;
  s.margin = 40;
  s.sound = "message_user";
  return s;
}

ChatMessageRight::ChatMessageRight(ChatHost& host, NodePtr node, bool sound, bool arrow)
    : ChatMessage(host, "messageright", style(), std::move(node), sound, arrow) {}

}  // namespace vedra
