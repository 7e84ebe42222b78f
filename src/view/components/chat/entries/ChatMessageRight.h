#pragma once
// A message of the player's side in the chat types without the default layout: a right-side
// bubble that arrives like the contact's (writing first, no status marks).
#include "view/components/chat/entries/ChatMessage.h"

namespace vedra {

class ChatMessageRight : public ChatMessage {
 public:
  ChatMessageRight(ChatHost& host, NodePtr node, bool sound, bool arrow);
  static Style style();
};

}  // namespace vedra
