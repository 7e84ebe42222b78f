#pragma once
// A message bubble of the chat: the node's text in a nine-slice bubble on the contact's (left)
// or the player's (right) side, its time below, and the bubble's tail at the top corner of the
// first message of a run. The three kinds of message differ only in their Style. A message that
// arrives while the player watches (sound flag set) plays its sound when built and may move in
// from below at its first show. UI thread only.
#include <memory>
#include <string>

#include "model/Node.h"
#include "view/components/chat/entries/ChatListEntry.h"

namespace fw {
class Image;
class Sprite;
class TextField;
}  // namespace fw

namespace vedra {

class ChatMessage : public ChatListEntry {
 public:
  static constexpr float MOVE_IN = 22;  // units below its place a bubble moves in from
  static constexpr double MOVE_IN_SECONDS = 0.2;

  struct Style {
    bool right = false;
    const char* bubble = "message_bg";
    float corner = 25;
    const char* arrow = "bubble_arrow";
    const char* textColor = "message_left";  // key of the chat type's palette
    float letterSpacing = -2;
    float margin = 60;  // left and right of the text together, design units
    const char* sound = "message_vedra";
    bool moveNeedsArrowOff = true;  // the first message of a run stays in place
  };

  ChatMessage(ChatHost& host, std::string type, Style style, NodePtr node, bool sound, bool arrow);

  const NodePtr& node() const { return node_; }
  bool hasArrow() const { return arrow_; }
  bool playsSound() const { return sound_; }
  // The moving part (bubble, text, time); null until built.
  const std::shared_ptr<fw::Sprite>& body() const { return body_; }
  const std::shared_ptr<fw::Image>& bubble() const { return bubble_; }
  const std::shared_ptr<fw::TextField>& textField() const { return text_; }

 protected:
  void buildEntry() override;
  void firstShow() override;
  void remeasure() override { rebuildEntry(); }
  // Width of whatever the time row shows right of the time (an answer's status marks).
  virtual float marksWidth() const { return 0; }
  // Places the marks with their left edge at x, their row's top at y (body units).
  virtual void placeMarks(float /*x*/, float /*y*/) {}

 private:
  uint32_t timeColor(ChatHost& chat) const;
  Style style_;
  NodePtr node_;
  bool sound_;
  bool arrow_;
  std::shared_ptr<fw::Sprite> body_;
  std::shared_ptr<fw::Image> bubble_;
  std::shared_ptr<fw::TextField> text_;
};

}  // namespace vedra
