#pragma once
// The default chat type's background: the wide night city with two bands of fog drifting over
// it, one plain and one dark red, which trade places every 30 to 120 s. The fog moves only
// while its animations run: the chat stops them once the conversation is on screen, and the
// battery-save switch of the menu stops and starts them. Takes no touches. UI thread only.
#include <cstdint>
#include <memory>

#include "framework/core/EventDispatcher.h"
#include "framework/core/EventLoop.h"
#include "view/components/chat/Backgrounds/BackgroundView.h"

namespace vedra {

class ParallaxImage;

class DefaultBg : public BackgroundView {
 public:
  static constexpr const char* TEXTURE = "breit";
  static constexpr const char* FOG_TEXTURE = "fog";
  static constexpr const char* FOLDER = "assets/graphics/content/bgs/default/";
  static constexpr double FOG_SPEED = 20;  // design units per second
  static constexpr double FOG_TOP = 105;   // design units below the top
  static constexpr uint32_t FOG_RED = 0x7F0000;
  static constexpr int64_t COLOR_WAIT_MIN = 30;  // s
  static constexpr int64_t COLOR_WAIT_MAX = 120;
  static constexpr double COLOR_FADE = 4.6;  // s
  static constexpr const char* BATTERYSAVE_ON = "onBatterysaveActivate";
  static constexpr const char* BATTERYSAVE_OFF = "onBatterysaveDeactivate";

  explicit DefaultBg(ChatHost& host);
  ~DefaultBg() override;

  // The fog stands still in its place and colour / drifts and changes colour again.
  void stopAnimations();
  void startAnimations();
  bool colorCycleRunning() const { return colorTimer_ != 0 || colorTween_ != 0; }

  // Null until built (the pictures may still be loading).
  std::shared_ptr<ParallaxImage> fog;
  std::shared_ptr<ParallaxImage> fog2;

 protected:
  void buildView() override;
  void dropView() override;

 private:
  void build();
  void listenForBatterySave();
  void waitForColorChange();
  void changeColor(bool toRed);

  fw::EventLoop::TimerId colorTimer_ = 0;
  fw::Juggler::Id colorTween_ = 0;
  fw::EventDispatcher* events_ = nullptr;  // the app's, while we listen
  fw::EventDispatcher::ListenerId onListener_ = 0;
  fw::EventDispatcher::ListenerId offListener_ = 0;
};

}  // namespace vedra
