#pragma once
// The social choice: three buttons side by side. Rating and sharing report the event, shorten
// every later wait and open the store page or the share dialog, and can be repeated; "weiter"
// takes the choice out of the list and moves the story on. UI thread only.
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "view/components/chat/entries/ChatListEntry.h"

namespace vedra {

class SocialItem;

class Social : public ChatListEntry {
 public:
  static constexpr double FADE_IN = 0.3;

  // leave takes the entry out of the chat list ("weiter").
  Social(ChatHost& host, bool sound, std::function<void(Social&)> leave);

  const std::string& currentChoice() const { return currentChoice_; }
  // Null until built; in the order "bewertung", "facebook", "weiter".
  const std::array<std::shared_ptr<SocialItem>, 3>& items() const { return items_; }
  // What a tap on the item of that type does.
  void choose(const std::string& type);

  void show() override;
  void hide() override;

 protected:
  void buildEntry() override;

 private:
  bool sound_;
  std::function<void(Social&)> leave_;
  std::string currentChoice_;
  std::array<std::shared_ptr<SocialItem>, 3> items_;
};

}  // namespace vedra
