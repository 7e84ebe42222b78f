#pragma once
// The preloader's chat bubble with its three dots: the armature "loader" of the keyframe file
// `preloading_skeleton`, drawn with the atlas `preloading`. Hidden until started; it plays on
// the stage's animation clock while it is on a stage. UI thread only.
#include <memory>

#include "view/MainView.h"

namespace fw {
class KeyframePlayer;
}

namespace vedra {

class PreLoading : public MainView {
 public:
  static constexpr const char* SKELETON = "preloading_skeleton";
  static constexpr const char* ARMATURE = "loader";
  static constexpr const char* ANIMATION = "start";

  PreLoading(ViewHost& host, float x, float y, float scale);

  // Shows the bubble and plays its animation from the start.
  void startLoading();
  // Hides it and takes the animation off the clock.
  void stopLoading();
  bool isLoading() const { return loading_; }
  // Null while the view is not on a stage.
  const std::shared_ptr<fw::KeyframePlayer>& player() const { return player_; }

 protected:
  void buildView() override;
  void dropView() override;

 private:
  std::shared_ptr<fw::KeyframePlayer> player_;
  bool loading_ = false;
};

}  // namespace vedra
