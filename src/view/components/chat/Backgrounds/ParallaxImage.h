#pragma once
// A band of one picture drifting slowly to the left without end: two copies side by side, the
// second where the first ends, moved back by one width whenever the first has gone out. It moves
// by whole pixels on a timer, so the screen is redrawn only when the band has moved a pixel, and
// not at all while it is off the stage or hidden. UI thread only.
#include <memory>
#include <string>

#include "framework/core/EventLoop.h"
#include "view/MainView.h"

namespace fw {
class Image;
}

namespace vedra {

class ChatHost;

class ParallaxImage : public MainView {
 public:
  // speed: design units per second, leftwards.
  ParallaxImage(ChatHost& host, std::string texture, double speed);
  ~ParallaxImage() override;

  void startAnimations();
  void stopAnimations();
  bool isDrifting() const { return timer_ != 0; }
  // Where the first copy stands, 0 down to minus one picture width (stage units).
  double offset() const { return offset_; }
  double speed() const { return speed_; }

  // Public so that the owner can tint them.
  std::shared_ptr<fw::Image> image1;
  std::shared_ptr<fw::Image> image2;

 protected:
  void buildView() override;
  void dropView() override;

 private:
  void drift();
  void scheduleDrift();
  void place();
  // On the stage, and neither it nor an ancestor is hidden, nor an ancestor fully transparent.
  // Its own transparency does not count: the red band waits unseen for its turn and must lie
  // exactly over the plain one when it fades in.
  bool shown() const;

  ChatHost& chat_;
  std::string texture_;
  double speed_;
  double pixelsPerSecond_ = 0;
  double width_ = 0;  // one copy, stage units
  double offset_ = 0;
  int64_t lastDrift_ = 0;
  fw::EventLoop::TimerId timer_ = 0;
};

}  // namespace vedra
