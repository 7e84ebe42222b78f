/*
 * Builds three equal buttons and routes their taps through choose(). Two of the choices record an
 * event and a setting, call the host and leave the entry in place. The third locks the buttons,
 * removes the entry from the list and then asks the controller to continue from the first current
 * node. Showing and hiding work on the buttons' alpha, with a fade only at the first appearance.
 */
#include "view/components/chat/entries/Social.h"

#include <algorithm>

#include "control/ChatController.h"
#include "framework/animation/Juggler.h"
#include "framework/animation/Tween.h"
#include "model/NodesModel.h"
#include "model/SettingsModel.h"
#include "view/components/chat/entries/SocialItem.h"

namespace vedra {

Social::Social(ChatHost& host, bool sound, std::function<void(Social&)> leave)
    : ChatListEntry(host, "social"), sound_(sound), leave_(std::move(leave)) {
  showSetsAlpha = false;
}

void Social::buildEntry() {
  if (sound_) chat.playSound("decision_appear");
  struct Kind {
    const char* type;
    const char* text;
    const char* background;
  };
  // The order must match items_, as both are read with the same index.
  const Kind kinds[] = {{"bewertung", "social_bewertung", "decision_long_1"},
                        {"facebook", "social_facebook", "decision_long_2"},
                        {"weiter", "social_weiter", "decision_long_2"}};
  // At scale 1 on a stage 640 wide each button is about 204.3 wide; three of them with two gaps of
  // 5 run from 7 to 630.
  const float width = stageWidth() / 3 - 9 * sx();
  float x = 7 * sx();
  float tallest = 0;
  for (size_t i = 0; i < items_.size(); ++i) {
    auto item = std::make_shared<SocialItem>(chat, kinds[i].type, chat.transl(kinds[i].text), width,
                                             kinds[i].background);
    item->setX(x);
    addChild(item);
    x += width + 5 * sx();
    // The height can be asked for only after addChild() has built the label.
    tallest = std::max(tallest, item->neededHeight());
    item->addEventListener(SocialItem::EVENT_SELECTED,
                           [this](fw::Event& e) { choose(e.data.value("type", "")); });
    items_[i] = item;
  }
  // A second pass, because the tallest label is known only after the last button is built.
  for (auto& item : items_) item->setBubbleHeight(tallest);
}

void Social::choose(const std::string& type) {
  currentChoice_ = type;
  SettingsModel* settings = chat.settingsModel();
  if (type == "bewertung" || type == "facebook") {
    // Without a settings model nothing is recorded, but the host is still called.
    if (settings) {
      settings->saveEvent({{"kind", type == "bewertung" ? "vote_clicked" : "share_clicked"}});
      settings->setSetting("delay_bonus", 1);
    }
    type == "bewertung" ? chat.rateApp() : chat.shareApp();
    return;
  }
  if (type != "weiter") return;
  // Locked before anything else, so a second tap cannot move the story on twice.
  for (auto& item : items_) {
    if (item) item->setSelectable(false);
  }
  // Kept alive until the story has been asked on: leaving the list may drop the last owner.
  auto self = std::static_pointer_cast<Social>(shared_from_this());
  if (leave_) leave_(*this);
  NodesModel* nodes = chat.nodesModel();
  ChatController* controller = chat.chatController();
  // Checked after leaving: with no model, controller or current node the choice is gone, but
  // nothing is continued.
  if (!nodes || !controller || nodes->currentNodes().empty()) return;
  controller->continueAfter(nodes->currentNodes().front());
}

void Social::show() {
  const bool first = !wasShown();
  ChatListEntry::show();
  for (auto& item : items_) {
    if (!item) continue;
    if (!first) {
      item->setAlpha(1);
      continue;
    }
    item->setAlpha(0);
    app.juggler().add(
        fw::Tween(this, FADE_IN)
            .animate(item.get(), &fw::DisplayObject::alpha, &fw::DisplayObject::setAlpha, 1)
            .setGuard(lifetime));
  }
}

void Social::hide() {
  ChatListEntry::hide();
  // Before the first show() the buttons' alpha is left alone.
  if (!wasShown()) return;
  for (auto& item : items_) {
    if (item) item->setAlpha(0);
  }
}

}  // namespace vedra
