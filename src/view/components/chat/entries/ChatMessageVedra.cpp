#include "view/components/chat/entries/ChatMessageVedra.h"

namespace vedra {

ChatMessage::Style ChatMessageVedra::style() {
  return Style{};  // the contact's look is the bubble's default
}

ChatMessageVedra::ChatMessageVedra(ChatHost& host, NodePtr node, bool sound, bool arrow)
    : ChatMessage(host, "message", style(), std::move(node), sound, arrow) {}

}  // namespace vedra
