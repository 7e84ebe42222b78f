#pragma once
// What every chat background shares: its pictures enlarged with the stage and centred at the
// top, and a colour filter over the whole of it whose brightness the story moves. UI thread only.
#include <memory>
#include <string>

#include "framework/animation/Juggler.h"
#include "view/MainView.h"

namespace fw {
class ColorFilter;
class Image;
}  // namespace fw

namespace vedra {

class ChatHost;

class BackgroundView : public MainView {
 public:
  static constexpr double BRIGHTNESS_TIME = 1.5;  // s

  ~BackgroundView() override;

  // Moves the brightness (below 0 darker, above 0 lighter) to value over BRIGHTNESS_TIME; a new
  // call during the move starts from where it stands. The same value again does nothing.
  void setBrightness(double value);
  double currentBrightness() const { return currentBrightness_; }
  const std::shared_ptr<fw::ColorFilter>& colorFilter() const { return filter_; }

 protected:
  explicit BackgroundView(ChatHost& host);
  // A picture never shrunk, enlarged by the vertical stage scale above 1, centred horizontally at
  // the top; it takes no touches.
  std::shared_ptr<fw::Image> makePicture(const std::string& texture) const;
  // Puts the filter on and brings the brightness the story stored.
  void applyStoredBrightness();
  void dropView() override;

  ChatHost& chat_;

 private:
  void applyBrightness(double value);

  std::shared_ptr<fw::ColorFilter> filter_;
  double currentBrightness_ = 0;
  fw::Juggler::Id brightnessTween_ = 0;
};

}  // namespace vedra
