#pragma once
// The chat list's spacer, always its last child: an invisible block whose height is the free
// space below the last entry, down to which the list can scroll. UI thread only.
#include "view/components/chat/entries/ChatListEntry.h"

namespace fw {
class Image;
}

namespace vedra {

class EmptySpace : public ChatListEntry {
 public:
  EmptySpace(ChatHost& host, float width = 1, float height = 80);

  // It draws nothing, so showing it only records the status.
  void show() override { setStatus(STATUS_SHOWN); }
  void setSpaceHeight(float height);
  float spaceHeight() const { return height_; }

 protected:
  void buildEntry() override;

 private:
  float width_;
  float height_;
  std::shared_ptr<fw::Image> block_;
};

}  // namespace vedra
