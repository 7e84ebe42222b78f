#pragma once
// The player's answer in the default layout: a right-side bubble whose time row carries the
// status marks. A live answer shows its sent tick after 0.6 s and its read tick after the read
// delay; an answer whose `zugestellt` is the text "0" was never delivered and shows the cross
// instead. History answers show their marks at once.
#include <memory>

#include "view/components/chat/entries/ChatMessage.h"

namespace vedra {

class ChatMessageUser : public ChatMessage {
 public:
  static constexpr double SENT_DELAY = 0.6;
  static constexpr double NOT_DELIVERED_DELAY = 1.4;
  static constexpr double MARK_FADE = 0.2;

  // readDelay: seconds after the first show until the read tick shows (0: at once), never
  // before the sent tick.
  ChatMessageUser(ChatHost& host, NodePtr node, bool sound, bool arrow, double readDelay);

  double readDelay() const { return readDelay_; }
  // True for a payload `zugestellt` given as a non-empty text worth 0.
  bool notDelivered() const;
  // The marks; null until built.
  const std::shared_ptr<fw::Image>& notDeliveredMark() const { return cross_; }
  const std::shared_ptr<fw::Image>& sentTick() const { return sent_; }
  const std::shared_ptr<fw::Image>& readTick() const { return read_; }

 protected:
  float marksWidth() const override;
  void placeMarks(float x, float y) override;
  void firstShow() override;

 private:
  // The marks as the first show brings them in; settled: at once, as they end.
  void showMarks(bool settled);
  void fadeIn(const std::shared_ptr<fw::Image>& mark, double delay);

  double readDelay_;
  std::shared_ptr<fw::Image> cross_, sent_, read_;
};

}  // namespace vedra
