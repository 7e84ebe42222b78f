#include "view/components/chat/entries/ChatPictureSeries.h"

#include <algorithm>
#include <cctype>

#include "framework/display/Image.h"
#include "framework/display/TextField.h"
#include "model/NodesModel.h"
#include "view/components/chat/ChatDates.h"

namespace vedra {
namespace {
constexpr uint32_t TIME_COLOR = 0xD8DEE9;

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}
}  // namespace

ChatPictureSeries::ChatPictureSeries(ChatHost& host, NodePtr node)
    : ChatListEntry(host, "pictureseries"), node_(std::move(node)) {}

std::string ChatPictureSeries::thumbnailName() const {
  const std::string prefix = node_->text("prefix");
  std::vector<std::string> names =
      prefix.empty() ? std::vector<std::string>{} : chat.assets().getTextureNames(prefix);
  if (names.empty()) return "wald";
  return *std::min_element(names.begin(), names.end(),
                           [](const auto& a, const auto& b) { return lower(a) < lower(b); });
}

void ChatPictureSeries::buildEntry() {
  const float w = 471 * sx(), h = 463 * sy();
  auto bubble = addChild(std::make_shared<fw::Image>(chat.assets().getTexture("message_bg")));
  bubble->setScale9Corner(15);
  bubble->setSize(w + 20 * sx(), h + 25 * sy());
  auto picture = addChild(std::make_shared<fw::Image>(chat.assets().getTexture(thumbnailName())));
  picture->setSize(w, h);
  picture->setPosition(10 * sx(), 10 * sy());
  auto time = std::make_shared<fw::TextField>(0, 0, ChatDates::getTime(node_->date_start),
                                              "Lato-Light", 14 * sy(), TIME_COLOR);
  time->setPosition(bubble->width() - time->textWidth() - 12 * sx(),
                    bubble->height() - time->textHeight() - 3 * sy());
  addChild(time);
  setX(7);
}

void ChatPictureSeries::show() {
  ChatListEntry::show();
  if (node_->read != 0) return;
  if (NodesModel* nodes = chat.nodesModel()) nodes->setMessageRead(node_);
}

}  // namespace vedra
