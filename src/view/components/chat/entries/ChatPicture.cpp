/*
 * Shows a story picture cropped to a frame inside a bubble, blurred until its node is finished or
 * its writing delay has passed. buildEntry makes the parts and ends in setPct, which leads to
 * pictureLoaded at once or after the delay. pictureLoaded does its work once: it starts the
 * unblurring, stops the loading sign and announces the picture. A tap on the button that covers
 * the bubble opens the picture in full.
 */
#include "view/components/chat/entries/ChatPicture.h"

#include "control/ChatController.h"
#include "framework/animation/Juggler.h"
#include "framework/animation/Tween.h"
#include "framework/controls/Button.h"
#include "framework/display/BlurFilter.h"
#include "framework/display/Image.h"
#include "framework/display/Sprite.h"
#include "framework/display/TextField.h"
#include "model/SettingsModel.h"
#include "view/components/Loading.h"
#include "view/components/chat/ChatDates.h"

namespace vedra {
namespace {
constexpr float INSET = 10;  // frame inside the bubble
constexpr double UNBLUR_SECONDS = 0.3;
}  // namespace

ChatPicture::ChatPicture(ChatHost& host, NodePtr node, bool sound)
    : ChatListEntry(host, "picture"), node_(std::move(node)), sound_(sound) {}

float ChatPicture::frameWidth() const {
  return FRAME_WIDTH * sx();
}
float ChatPicture::frameHeight() const {
  return FRAME_HEIGHT * sy();
}

bool ChatPicture::isFinished() const {
  return node_->hasStatus(Node::FINISHED);
}

// Picks the first loaded texture. For "cat" that is "cat_en", then "cat", then "bg". In German
// "cat_en" is not tried, and missing settings count as not German.
std::string ChatPicture::pictureName() const {
  const std::string name = node_->text("filename");
  SettingsModel* settings = chat.settingsModel();
  const bool german = settings && settings->getSettingText("language") == "de";
  if (!german && chat.assets().hasTexture(name + "_en")) return name + "_en";
  if (!name.empty() && chat.assets().hasTexture(name)) return name;
  app.log(fw::str("ChatPicture: node ", node_->id, " names the picture \"", name,
                  "\", which is not loaded; the plain picture stands in"),
          fw::LogLevel::Warning);
  return "bg";
}

void ChatPicture::buildEntry() {
  const bool left = node_->text("side").empty() || node_->text("side") == "left";
  auto bubble = addChild(std::make_shared<fw::Image>(
      chat.assets().getTexture(left ? "message_bg" : "message_right_bg")));
  bubble->setScale9Corner(15);
  // The frame sits 10 units in from the left and top, which leaves 10 at the right and 15 below,
  // where the time goes.
  bubble->setSize(frameWidth() + 20 * sx(), frameHeight() + 25 * sy());

  auto frame = addChild(std::make_shared<fw::Sprite>());
  frame->setPosition(INSET * sx(), INSET * sy());
  // The clip is in the frame's own coordinates and cuts off whatever fitPicture lets hang over the
  // edges.
  frame->setClipRect(fw::Rect{0, 0, frameWidth(), frameHeight()});
  // Made through photo(), so the pixels can be released while the entry is hidden.
  picture_ = frame->addChild(photo(pictureName()));
  picture_->setAlpha(PICTURE_ALPHA);
  fitPicture();
  if (!isFinished()) {
    blur_ = std::make_shared<fw::BlurFilter>(BLUR);
    picture_->setBlurFilter(blur_);
  }

  auto time =
      std::make_shared<fw::TextField>(0, 0, ChatDates::getTime(node_->date_start), "Lato-Light",
                                      typeSize(14), chat.chatColor("message_time", 0x9FB3D6));
  time->setPosition(bubble->width() - time->textWidth() - 12 * sx(),
                    bubble->height() - time->textHeight() - 3 * sy());
  addChild(time);

  loading_ = addChild(
      std::make_shared<Loading>(chat, bubble->width() / 2, bubble->height() / 2, 0.5f * sy()));
  button_ = addChild(std::make_shared<fw::Button>());
  button_->setSize(bubble->width(), bubble->height());
  button_->setTouchable(false);
  button_->addEventListener(fw::Button::TRIGGERED, [this](fw::Event&) { openFullscreen(); });

  const float edge = 7 + 24 * sx();
  left_ = left ? edge : stageWidth() - (48 * sx() + 7) - bubble->width();
  setX(left_);

  // Only an unfinished node with a delay shows the loading sign and waits. The other cases
  // complete inside buildEntry, so a listener for EVENT_PICTUREREADY has to be added before the
  // entry is built.
  const double writing = node_->seconds("delay_writing");
  if (isFinished()) {
    setPct(100);
  } else if (writing > 0) {
    loading_->startLoading("white");
    setPct(100, writing);
  } else {
    setPct(100);
  }
}

void ChatPicture::fitPicture() {
  float w = picture_->naturalWidth(), h = picture_->naturalHeight();
  // Without a size there is no ratio to divide by, so the picture stays as it is.
  if (w <= 0 || h <= 0) return;
  const float ratio = w / h;
  const float fx = static_cast<float>(node_->number("x", 0));
  const float fy = static_cast<float>(node_->number("y", 0));
  float px, py;
  if (frameWidth() > w) {
    px = frameWidth() * fx;
    w = frameWidth() + px;
    h = w / ratio;
  } else {
    px = w * fx;
  }
  // Tests the height the width step may have changed. With y not negative this step only enlarges,
  // so the width still covers the frame; px is not computed again.
  if (frameHeight() > h) {
    py = frameHeight() * fy;
    h = frameHeight() + py;
    w = h * ratio;
  } else {
    py = h * fy;
  }
  picture_->setSize(w, h);
  picture_->setPosition(-px, -py);
}

// Without a delay the value is set at once; otherwise pct_ runs to it over delaySeconds. Either
// way, reaching 100 calls pictureLoaded, and a lower value is just stored.
void ChatPicture::setPct(double pct, double delaySeconds) {
  if (pct >= 100 && button_) button_->setTouchable(true);
  const float target = static_cast<float>(pct);
  if (delaySeconds <= 0) {
    pct_ = target;
    if (pct_ >= 100) pictureLoaded();
    return;
  }
  app.juggler().add(fw::Tween(this, delaySeconds)
                        .animate(&pct_, target)
                        .onComplete([this] {
                          if (pct_ >= 100) pictureLoaded();
                        })
                        .setGuard(lifetime));
}

void ChatPicture::pictureLoaded() {
  if (ready_) return;
  ready_ = true;
  if (blur_ && picture_) {
    // The animation holds its own references, so filter and picture outlive the reset of blur_ at
    // its end.
    auto blur = blur_;
    auto picture = picture_;
    app.juggler().add(
        fw::Tween(this, UNBLUR_SECONDS)
            .animate([blur](double v) { blur->setStrength(static_cast<float>(v)); }, BLUR, 0)
            .onComplete([this, picture] {
              picture->setBlurFilter(nullptr);
              blur_.reset();
            })
            .setGuard(lifetime));
  }
  if (loading_) loading_->stopLoading();
  if (sound_) chat.playSound("image_received");
  // Sent as the unblurring starts, not when its 0.3 seconds are over.
  dispatchEventWith(EVENT_PICTUREREADY);
}

void ChatPicture::openFullscreen() {
  ChatController* controller = chat.chatController();
  if (!controller) return;
  // Passes the node's own filename, not the language variant pictureName chose for the bubble.
  nlohmann::json picture = {{"filename", node_->text("filename")},
                            {"scale_type", node_->text("scale_type")}};
  controller->showFullscreenPicture(picture, left_, y(), frameWidth(), frameHeight());
}

}  // namespace vedra
