#include "view/components/chat/entries/ChatListEntry.h"

#include "framework/animation/Juggler.h"

namespace vedra {

ChatListEntry::ChatListEntry(ChatHost& host, std::string type)
    : MainView(host), chat(host), type_(std::move(type)) {}

void ChatListEntry::buildView() {
  buildEntry();
  hide();
}

void ChatListEntry::rebuildEntry() {
  if (!isBuilt()) return;
  app.juggler().removeTweens(this);
  removeChildren();
  remeasuring_ = true;
  buildEntry();
  remeasuring_ = false;
}

void ChatListEntry::show() {
  status_ = STATUS_SHOWN;
  if (showSetsAlpha) setAlpha(1);
  setVisible(true);
  if (shown_) return;
  shown_ = true;
  firstShow();
}

void ChatListEntry::hide() {
  status_ = STATUS_HIDDEN;
  if (shown_ && showSetsAlpha) setAlpha(0);
  setVisible(false);
}

void ChatListEntry::dispose() {
  app.juggler().removeTweens(this);
  lifetime.reset();
  removeChildren();
}

}  // namespace vedra
