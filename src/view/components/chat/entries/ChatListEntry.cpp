/*
 * Moves an entry between shown and hidden and lets go of pixels and glyphs while it is out of
 * sight. Building ends in hide(); show() takes released photos back before the entry becomes
 * visible, and only the first show() runs firstShow(). status_ points at one of two shared strings
 * or at the entry's own copy, so the code can compare addresses instead of text.
 */
#include "view/components/chat/entries/ChatListEntry.h"

#include "framework/animation/Juggler.h"
#include "framework/display/Image.h"
#include "framework/display/TextField.h"

namespace vedra {

namespace {

const std::string& shownStatus() {
  static const std::string text = ChatListEntry::STATUS_SHOWN;
  return text;
}

const std::string& hiddenStatus() {
  static const std::string text = ChatListEntry::STATUS_HIDDEN;
  return text;
}

}  // namespace

ChatListEntry::ChatListEntry(ChatHost& host, std::string type)
    : MainView(host), chat(host), type_(std::move(type)), status_(&hiddenStatus()) {}

// Text equal to a known status is mapped to the shared string: rebuildEntry tests the address and
// would not recognise a copy.
void ChatListEntry::setStatus(const std::string& status) {
  if (status == STATUS_SHOWN) {
    status_ = &shownStatus();
  } else if (status == STATUS_HIDDEN) {
    status_ = &hiddenStatus();
  } else {
    otherStatus_ = status;
    status_ = &otherStatus_;
  }
}

void ChatListEntry::buildView() {
  photos_.clear();
  buildEntry();
  hide();
}

std::shared_ptr<fw::Image> ChatListEntry::photo(const std::string& texture) {
  auto image = std::make_shared<fw::Image>(chat.assets().getTexture(texture));
  photos_.push_back({image, texture});
  return image;
}

void ChatListEntry::rebuildEntry() {
  if (!isBuilt()) return;
  // Tweens go first, as they may point straight at children that are freed below.
  app.juggler().removeTweens(this);
  removeChildren();
  photos_.clear();
  remeasuring_ = true;
  buildEntry();
  remeasuring_ = false;
  // buildEntry has just taken the photos again, so a hidden entry gives them back at once.
  if (status_ == &hiddenStatus() && shown_) releaseUnseen();
}

void ChatListEntry::show() {
  for (auto& photo : photos_) {
    if (!photo.image->texture()) photo.image->setTexture(chat.assets().getTexture(photo.texture));
  }
  status_ = &shownStatus();
  if (showSetsAlpha) setAlpha(1);
  setVisible(true);
  if (shown_) return;
  // A rebuild does not reset this, so the first-show effect cannot run a second time.
  shown_ = true;
  firstShow();
}

void ChatListEntry::hide() {
  status_ = &hiddenStatus();
  // Before the first show the alpha stays as buildEntry left it.
  if (shown_ && showSetsAlpha) setAlpha(0);
  setVisible(false);
  // Just built, an entry is usually shown at once: it keeps its photos until it has been.
  if (shown_) releaseUnseen();
}

void ChatListEntry::releaseUnseen() {
  for (auto& photo : photos_) photo.image->setTexture(nullptr);
  const auto releaseTexts = [](const auto& self, const fw::Sprite& sprite) -> void {
    for (const auto& child : sprite.children()) {
      if (auto* text = dynamic_cast<fw::TextField*>(child.get())) {
        text->releaseGlyphs();
      } else if (auto* inner = dynamic_cast<const fw::Sprite*>(child.get())) {
        self(self, *inner);
      }
    }
  };
  releaseTexts(releaseTexts, *this);
}

void ChatListEntry::dispose() {
  app.juggler().removeTweens(this);
  lifetime.reset();
  photos_.clear();
  removeChildren();
}

}  // namespace vedra
