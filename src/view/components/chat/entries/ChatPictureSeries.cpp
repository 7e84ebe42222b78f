/*
 * Draws a picture series as one chat entry: a photo on a stretchable bubble, with the time of the
 * node's start in the corner. The photo's name is worked out from the node's prefix and the
 * current language while the entry is built. Showing the entry passes a still unread node to the
 * nodes model.
 */
#include "view/components/chat/entries/ChatPictureSeries.h"

#include "framework/display/Image.h"
#include "framework/display/TextField.h"
#include "model/NodesModel.h"
#include "model/SettingsModel.h"
#include "view/components/PictureSeries.h"
#include "view/components/chat/ChatDates.h"

namespace vedra {
namespace {
constexpr uint32_t TIME_COLOR = 0xD8DEE9;
}  // namespace

ChatPictureSeries::ChatPictureSeries(ChatHost& host, NodePtr node)
    : ChatListEntry(host, "pictureseries"), node_(std::move(node)) {}

std::string ChatPictureSeries::thumbnailName() const {
  // The first page of the series the player reads: the same pictures the overlay shows.
  SettingsModel* settings = chat.settingsModel();
  const std::string language = settings ? settings->getSettingText("language") : "";
  std::vector<std::string> names =
      PictureSeries::pictureNames(chat.assets(), node_->text("prefix"), language);
  // front() on an empty list would be undefined, so a prefix without pictures falls back to a
  // fixed texture.
  return names.empty() ? "wald" : names.front();
}

void ChatPictureSeries::buildEntry() {
  // At scale 1 the 471 x 463 photo lies 10 in from the left and top of a 491 x 488 bubble, leaving
  // 10 on the right and 15 below.
  const float w = 471 * sx(), h = 463 * sy();
  auto bubble = addChild(std::make_shared<fw::Image>(chat.assets().getTexture("message_bg")));
  bubble->setScale9Corner(15);
  bubble->setSize(w + 20 * sx(), h + 25 * sy());
  auto picture = addChild(photo(thumbnailName()));
  picture->setSize(w, h);
  picture->setPosition(10 * sx(), 10 * sy());
  auto time = std::make_shared<fw::TextField>(0, 0, ChatDates::getTime(node_->date_start),
                                              "Lato-Light", typeSize(14), TIME_COLOR);
  time->setPosition(bubble->width() - time->textWidth() - 12 * sx(),
                    bubble->height() - time->textHeight() - 3 * sy());
  addChild(time);
  setX(7);
}

void ChatPictureSeries::show() {
  ChatListEntry::show();
  // Without a nodes model the node stays unread, and the next show() tries again.
  if (node_->read != 0) return;
  if (NodesModel* nodes = chat.nodesModel()) nodes->setMessageRead(node_);
}

}  // namespace vedra
