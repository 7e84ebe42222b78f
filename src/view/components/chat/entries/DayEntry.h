#pragma once
// The day separator: a pill with the day label ("heute", a weekday, a date), centred.
#include <memory>
#include <string>

#include "view/components/chat/entries/ChatListEntry.h"

namespace fw {
class Image;
class TextField;
}  // namespace fw

namespace vedra {

class DayEntry : public ChatListEntry {
 public:
  DayEntry(ChatHost& host, std::string label);
  const std::string& label() const { return label_; }

 protected:
  void buildEntry() override;
  void remeasure() override { rebuildEntry(); }

 private:
  std::string label_;
};

}  // namespace vedra
