#include "view/components/chat/entries/ChatMessageUser.h"

#include <algorithm>
#include <cstdlib>

#include "framework/animation/Juggler.h"
#include "framework/animation/Tween.h"
#include "framework/display/Image.h"
#include "framework/display/Sprite.h"
#include "view/components/chat/entries/ChatMessageRight.h"

namespace vedra {
namespace {
constexpr float MARK_W = 17, MARK_H = 13;
constexpr float BEFORE = 6;      // between the time and the marks
constexpr float READ_SHIFT = 8;  // the read tick overlaps the sent tick like a double tick

ChatMessage::Style answerStyle() {
  ChatMessage::Style s = ChatMessageRight::style();
  s.moveNeedsArrowOff = false;  // every live answer moves in: it always has its tail
  return s;
}
}  // namespace

ChatMessageUser::ChatMessageUser(ChatHost& host, NodePtr node, bool sound, bool arrow,
                                 double readDelay)
    : ChatMessage(host, "messageuser", answerStyle(), std::move(node), sound, arrow),
      readDelay_(readDelay) {}

bool ChatMessageUser::notDelivered() const {
  const nlohmann::json& value = node()->field("zugestellt");
  if (!value.is_string()) return false;
  const std::string& text = value.get_ref<const std::string&>();
  if (text.empty()) return false;
  char* end = nullptr;
  double number = std::strtod(text.c_str(), &end);
  return end != text.c_str() && *end == '\0' && number == 0;
}

float ChatMessageUser::marksWidth() const {
  return (BEFORE + READ_SHIFT + MARK_W) * sy();
}

void ChatMessageUser::placeMarks(float x, float y) {
  auto make = [&](const char* texture, float left) {
    auto mark = std::make_shared<fw::Image>(chat.assets().getTexture(texture));
    mark->setSize(MARK_W * sy(), MARK_H * sy());
    mark->setPosition(left, y + 4 * sy());
    mark->setAlpha(0);
    body()->addChild(mark);
    return mark;
  };
  const float first = x + BEFORE * sy();
  cross_ = make("icon_x", first);
  sent_ = make("icon_tick", first);
  read_ = make("icon_tick", first + READ_SHIFT * sy());
  // Made again at another text size after they were shown: they stand as they ended.
  if (remeasuring() && wasShown()) showMarks(true);
}

void ChatMessageUser::firstShow() {
  ChatMessage::firstShow();
  if (!sent_) return;
  showMarks(false);
}

void ChatMessageUser::showMarks(bool settled) {
  const bool live = playsSound() && !settled;
  if (notDelivered()) {
    fadeIn(cross_, live ? NOT_DELIVERED_DELAY : -1);
    return;
  }
  const double sent = live ? SENT_DELAY : -1;
  // Read before sent would be a message read before it arrived.
  fadeIn(sent_, sent);
  fadeIn(read_, settled ? -1 : std::max(readDelay_ > 0 ? readDelay_ : -1, sent));
}

void ChatMessageUser::fadeIn(const std::shared_ptr<fw::Image>& mark, double delay) {
  if (delay < 0) {
    mark->setAlpha(1);
    return;
  }
  app.juggler().add(
      fw::Tween(this, MARK_FADE)
          .animate(mark.get(), &fw::DisplayObject::alpha, &fw::DisplayObject::setAlpha, 1)
          .setDelay(delay)
          .setGuard(lifetime));
}

}  // namespace vedra
