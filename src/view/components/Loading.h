#pragma once
// The spinner a chat picture shows while it is on its way: one of the armatures
// "tween/loading_white", "tween/loading_black" and "tween/loading_blue" of the keyframe file
// `loading_skeleton`, drawn with the atlas `loading`. One colour runs at a time; hidden until
// started. It plays on the stage's animation clock while it is on a stage. UI thread only.
#include <array>
#include <memory>
#include <string>

#include "view/MainView.h"

namespace fw {
class KeyframePlayer;
}

namespace vedra {

class Loading : public MainView {
 public:
  static constexpr const char* SKELETON = "loading_skeleton";
  static constexpr const char* ANIMATION = "start";
  enum class Colour { White, Black, Blue };

  explicit Loading(ViewHost& host, float x = 0, float y = 0, float scale = 1);

  // "white" and "black" show those spinners; any other name the blue one.
  void startLoading(const std::string& colour = "black");
  // Hides every spinner, whichever was started, and takes them off the clock.
  void stopLoading();
  bool isLoading() const { return loading_; }
  Colour colour() const { return colour_; }

  static Colour colourOf(const std::string& name);
  static const char* armatureOf(Colour colour);
  // Null while the view is not on a stage.
  std::shared_ptr<fw::KeyframePlayer> player(Colour colour) const;

 protected:
  void buildView() override;
  void dropView() override;

 private:
  void show();

  std::array<std::shared_ptr<fw::KeyframePlayer>, 3> players_;  // by Colour
  Colour colour_ = Colour::Black;
  bool loading_ = false;
};

}  // namespace vedra
