#pragma once
// The closing picture when the story has no more chapters. It takes no touches, so the header
// above it and the chat beneath it stay usable; it stays until the game is reloaded. UI thread
// only.
#include <memory>

#include "view/MainView.h"

namespace fw {
class Image;
}

namespace vedra {

class EndScreen : public MainView {
 public:
  static constexpr double FADE = 2.0;  // s

  EndScreen(ViewHost& host, bool fade);

  // Fades out over 2 s, then hidden.
  void hide();

  bool fades() const { return fade_; }
  const std::shared_ptr<fw::Image>& picture() const { return picture_; }

 protected:
  void buildView() override;
  void dropView() override;

 private:
  bool fade_;
  std::shared_ptr<fw::Image> picture_;
};

}  // namespace vedra
