#pragma once
// A message of the contact: a bubble on the left with `message_vedra` as it arrives.
#include "view/components/chat/entries/ChatMessage.h"

namespace vedra {

class ChatMessageVedra : public ChatMessage {
 public:
  ChatMessageVedra(ChatHost& host, NodePtr node, bool sound, bool arrow);
  static Style style();
};

}  // namespace vedra
