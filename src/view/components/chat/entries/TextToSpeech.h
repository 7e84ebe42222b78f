#pragma once
// The spoken line of a chapter start: a centred pill with a microphone and the node's text.
#include "model/Node.h"
#include "view/components/chat/entries/ChatListEntry.h"

namespace vedra {

class TextToSpeech : public ChatListEntry {
 public:
  TextToSpeech(ChatHost& host, NodePtr node, bool sound);
  const NodePtr& node() const { return node_; }

 protected:
  void buildEntry() override;
  void remeasure() override { rebuildEntry(); }

 private:
  NodePtr node_;
  bool sound_;
};

}  // namespace vedra
