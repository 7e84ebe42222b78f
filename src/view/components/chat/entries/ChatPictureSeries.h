#pragma once
// The thumbnail of a picture series in the chat: its first page in a bubble. Shown while the
// node is unread, it marks the node read.
#include <string>

#include "model/Node.h"
#include "view/components/chat/entries/ChatListEntry.h"

namespace vedra {

class ChatPictureSeries : public ChatListEntry {
 public:
  explicit ChatPictureSeries(ChatHost& host, NodePtr node);

  const NodePtr& node() const { return node_; }
  // The first texture whose name begins with the payload's `prefix` (case-insensitive order),
  // else `wald`.
  std::string thumbnailName() const;
  void show() override;

 protected:
  void buildEntry() override;

 private:
  NodePtr node_;
};

}  // namespace vedra
