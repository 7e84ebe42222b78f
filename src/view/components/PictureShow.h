#pragma once
// One picture enlarged over everything: it flies out of its thumbnail in the chat (or grows from
// the stage's centre), as large as the stage allows, wide pictures turned a quarter to run along
// the stage's height unless they are meant to stay upright. A tap anywhere sends it back and the
// view removes itself. It holds up nothing in the story. UI thread only.
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "view/MainView.h"

namespace fw {
class Button;
class Image;
}  // namespace fw

namespace vedra {

class PictureShow : public MainView {
 public:
  static constexpr double DIM_IN = 0.2;  // s
  static constexpr float DIM_ALPHA = 0.8f;
  static constexpr double MOVE = 0.3;            // s, out and back
  static constexpr double CLOSER_FADE = 0.2;     // s
  static constexpr float QUARTER_TURN = -1.57f;  // counter-clockwise

  struct Target {
    float width = 0, height = 0;
    float rotation = 0;
  };
  // The size and turn of a picture of natural size w x h on a stage of W x H.
  static Target targetFor(float w, float h, float W, float H, const std::string& scaleType);
  // The texture to show: the English variant where the player reads English and one exists,
  // else the picture itself, else the forest.
  static std::string textureName(const AssetManager& assets, const std::string& filename,
                                 const std::string& language);

  // picture: {filename, scale_type}; startX/startY: the thumbnail's centre on the stage (-1:
  // none, the picture grows from the stage's centre); startWidth/startHeight: its size there.
  PictureShow(ViewHost& host, nlohmann::json picture, std::string language, float startX,
              float startY, float startWidth, float startHeight);

  // Sends the picture back; the view then leaves its layer.
  void close();
  // Escape sends it back, as a tap does.
  bool handleOverlayKey(const fw::KeyEvent& key) override;

  const std::shared_ptr<fw::Image>& picture() const { return picture_; }
  const std::shared_ptr<fw::Image>& dimmer() const { return dimmer_; }
  const std::shared_ptr<fw::Button>& closer() const { return closer_; }
  const Target& target() const { return target_; }
  const std::string& shownName() const { return shownName_; }

 protected:
  void buildView() override;
  void dropView() override;

 private:
  float startScaleX() const;
  float startScaleY() const;

  nlohmann::json data_;
  std::string language_;
  float startX_, startY_, startWidth_, startHeight_;
  std::string shownName_;
  Target target_;
  std::shared_ptr<fw::Image> dimmer_;
  std::shared_ptr<fw::Image> picture_;
  std::shared_ptr<fw::Button> closer_;
  bool closing_ = false;
};

}  // namespace vedra
