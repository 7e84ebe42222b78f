#pragma once
// Plays one armature of a keyframe file (format: framework/animation/KeyframeAnimation.h) with
// the pieces of its texture atlas: one image per track, posed every frame. It runs on the
// stage's juggler while it plays and is on a stage, with the real time of each frame; a file
// or piece that is missing draws nothing of it, with a log line. "complete" goes out when an
// animation that does not loop has played to its end. Used only on the UI thread.
#include <memory>
#include <string>
#include <vector>

#include "framework/animation/KeyframeAnimation.h"
#include "framework/display/Image.h"
#include "framework/display/Sprite.h"
#include "framework/display/TextureAtlas.h"

namespace fw {

class KeyframePlayer : public Sprite {
 public:
  static constexpr const char* COMPLETE = "complete";

  KeyframePlayer(std::shared_ptr<const KeyframeAnimation> animation,
                 std::shared_ptr<TextureAtlas> atlas, std::string armature);

  // Starts an animation of the armature from its beginning; false (logged) when there is none.
  bool play(const std::string& animation);
  // Stops on the current pose.
  void stop();
  bool isPlaying() const { return playing_; }
  const std::string& armature() const { return armature_; }
  const std::string& animation() const { return animationName_; }
  double elapsedMs() const { return elapsedMs_; }

  // Moves the animation on and poses the pieces (the juggler calls it every frame).
  void advanceTime(double dtMs);

 protected:
  void onStageChanged() override;

 private:
  void buildPieces();
  void pose();
  void runOnJuggler();

  std::shared_ptr<const KeyframeAnimation> animation_;
  std::shared_ptr<TextureAtlas> atlas_;
  std::string armature_;
  std::string animationName_;
  const KeyframeAnimation::Clip* clip_ = nullptr;
  std::vector<std::shared_ptr<Image>> pieces_;  // one per track; nullptr for a missing piece
  double elapsedMs_ = 0;
  bool playing_ = false;
  bool onJuggler_ = false;
};

}  // namespace fw
