#pragma once
// A picture the contact sends: the story picture, cropped into a frame inside a bubble and dimmed
// a little. A live picture arrives blurred behind a spinner; when its loading time is over it
// sharpens, plays `image_received` and reports "pictureIsReady", on which the story goes on. A
// tap opens it full-screen, growing out of the entry. UI thread only.
#include <memory>
#include <string>

#include "model/Node.h"
#include "view/components/chat/entries/ChatListEntry.h"

namespace fw {
class BlurFilter;
class Button;
class Image;
class Sprite;
}  // namespace fw

namespace vedra {

class Loading;

class ChatPicture : public ChatListEntry {
 public:
  static constexpr const char* EVENT_PICTUREREADY = "pictureIsReady";
  static constexpr float PICTURE_ALPHA = 0.7f;
  static constexpr float BLUR = 10;
  static constexpr float FRAME_WIDTH = 371;  // design units
  static constexpr float FRAME_HEIGHT = 471;

  ChatPicture(ChatHost& host, NodePtr node, bool sound);

  const NodePtr& node() const { return node_; }
  // The loading progress goes to pct over delaySeconds; at 100 the picture has arrived.
  void setPct(double pct, double delaySeconds = 0);
  bool isReady() const { return ready_; }
  // The texture shown: the English variant where the language is not German and one exists.
  std::string pictureName() const;
  // Null until built.
  const std::shared_ptr<fw::Image>& picture() const { return picture_; }
  const std::shared_ptr<fw::Button>& button() const { return button_; }
  const std::shared_ptr<Loading>& loading() const { return loading_; }
  float frameWidth() const;
  float frameHeight() const;

 protected:
  void buildEntry() override;

 private:
  bool isFinished() const;
  void fitPicture();
  void pictureLoaded();
  void openFullscreen();

  NodePtr node_;
  bool sound_;
  bool ready_ = false;
  float pct_ = 0;
  float left_ = 0;  // the entry's left edge in the list
  std::shared_ptr<fw::Image> picture_;
  std::shared_ptr<fw::BlurFilter> blur_;
  std::shared_ptr<fw::Button> button_;
  std::shared_ptr<Loading> loading_;
};

}  // namespace vedra
