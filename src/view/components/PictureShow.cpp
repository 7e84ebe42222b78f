/*
 * Opens one picture over a dimmed stage, flying it from its thumbnail to a size that fits, and
 * sends it back on close(). buildView() picks the texture, computes the target and starts the
 * opening tweens; a stage-wide button and the close keys lead to close(). The tweens are
 * registered under the view itself, so close() can cancel them together. closing_ makes closing a
 * one-time step, and after the last tween the view removes itself.
 */
#include "view/components/PictureShow.h"

#include "framework/animation/Juggler.h"
#include "framework/animation/Tween.h"
#include "framework/controls/Button.h"
#include "framework/display/Image.h"
#include "framework/display/Stage.h"
#include "utils/AssetManager.h"

namespace vedra {

// Width and height are those before rotation, so for a turned picture the width runs along the
// stage's height. Only a picture higher than wide, or one marked "vertical", stays upright; a
// square one is turned too.
PictureShow::Target PictureShow::targetFor(float w, float h, float W, float H,
                                           const std::string& scaleType) {
  Target t;
  // A picture without a size keeps the default target; buildView() checks for this before it
  // divides.
  if (w <= 0 || h <= 0) return t;
  // An overflow is taken off the other side: a picture that does not fit is slightly squeezed.
  if (w < h) {
    // On a 640 x 1136 stage a 600 x 800 picture would be 852 wide. The 212 too many come off the
    // height, giving 640 x 924.
    const float r = w / h;
    t.height = H;
    t.width = H * r;
    if (t.width > W) {
      t.height = H - (H * r - W);
      t.width = W;
    }
  } else if (scaleType == "vertical") {
    // As the ratio is at most 1 here, the height can exceed H only on a stage wider than it is
    // high.
    const float r = h / w;
    t.width = W;
    t.height = W * r;
    if (t.height > H) {
      t.width = W - (W * r - H);
      t.height = H;
    }
  } else {
    // A 1600 x 900 picture on a 640 x 1136 stage becomes 1136 x 639 and just fits across the width
    // once turned.
    const float r = h / w;
    t.rotation = QUARTER_TURN;
    t.width = H;
    t.height = H * r;
    if (t.height > W) {
      t.width = H - (H * r - W);
      t.height = W;
    }
  }
  return t;
}

// For any language but "de" the "_en" texture comes first, then the plain name, then "wald". A
// missing translation thus still shows the picture itself.
std::string PictureShow::textureName(const AssetManager& assets, const std::string& filename,
                                     const std::string& language) {
  if (language != "de" && assets.hasTexture(filename + "_en")) return filename + "_en";
  if (!filename.empty() && assets.hasTexture(filename)) return filename;
  return "wald";
}

PictureShow::PictureShow(ViewHost& host, nlohmann::json picture, std::string language, float startX,
                         float startY, float startWidth, float startHeight)
    : MainView(host),
      data_(std::move(picture)),
      language_(std::move(language)),
      startX_(startX),
      startY_(startY),
      startWidth_(startWidth),
      startHeight_(startHeight) {
  setName("PictureShow");
}

// The scale at which the picture is as wide as its thumbnail: 160 over a natural width of 800
// gives 0.2. Without usable sizes it starts tiny, at 0.01.
float PictureShow::startScaleX() const {
  const float w = picture_ ? picture_->naturalWidth() : 0;
  return w > 0 && startWidth_ > 0 ? startWidth_ / w : 0.01f;
}

float PictureShow::startScaleY() const {
  const float h = picture_ ? picture_->naturalHeight() : 0;
  return h > 0 && startHeight_ > 0 ? startHeight_ / h : 0.01f;
}

void PictureShow::buildView() {
  const float W = stage()->stageWidth();
  const float H = stage()->stageHeight();
  AssetManager& assets = app.assets();

  dimmer_ = addChild(std::make_shared<fw::Image>(assets.getTexture("trans")));
  dimmer_->setSize(W, H);
  dimmer_->setAlpha(0);
  dimmer_->setTouchable(false);
  // The tween belongs to the view although it moves the dimmer; removeTweens(this) in close()
  // depends on that.
  app.juggler().add(fw::Tween(this, DIM_IN)
                        .animate(dimmer_.get(), &fw::DisplayObject::alpha,
                                 &fw::DisplayObject::setAlpha, DIM_ALPHA)
                        .setGuard(lifetime));

  // The type is checked before the read, since get<std::string>() throws on anything but a string.
  // A missing or wrong entry becomes an empty name.
  const std::string filename =
      data_.is_object() && data_.value("filename", nlohmann::json()).is_string()
          ? data_["filename"].get<std::string>()
          : "";
  const std::string scaleType =
      data_.is_object() && data_.value("scale_type", nlohmann::json()).is_string()
          ? data_["scale_type"].get<std::string>()
          : "";
  shownName_ = textureName(assets, filename, language_);
  picture_ = addChild(std::make_shared<fw::Image>(assets.getTexture(shownName_)));
  picture_->setTouchable(false);
  const float w = picture_->naturalWidth();
  const float h = picture_->naturalHeight();
  // With the pivot in the middle, the picture scales and turns about its centre, and the start
  // coordinates say where that centre lies.
  picture_->setPivot(w / 2, h / 2);
  target_ = targetFor(w, h, W, H, scaleType);
  // With less motion the picture does not fly out of its thumbnail: it fades in at its place.
  const bool still = lessMotion();
  // A start coordinate of -1 means there is no thumbnail position; the picture then grows from the
  // middle of the stage.
  const bool fromThumbnail = startX_ != -1 && startY_ != -1 && !still;
  picture_->setPosition(fromThumbnail ? startX_ : W / 2, fromThumbnail ? startY_ : H / 2);
  picture_->setScaleX(still && w > 0 ? target_.width / w : startScaleX());
  picture_->setScaleY(still && h > 0 ? target_.height / h : startScaleY());
  if (still) {
    picture_->setRotation(target_.rotation);
    picture_->setAlpha(0);
  }

  // Added last and as large as the stage, so it lies above the picture.
  closer_ = std::make_shared<fw::Button>();
  closer_->setSize(W, H);
  closer_->setAlpha(0);
  closer_->addEventListener(fw::Button::TRIGGERED, [this](fw::Event&) { close(); });
  addChild(closer_);

  // With less motion, position, scale and rotation already stand at their targets, so this tween
  // changes only the alpha. Otherwise the picture moves, grows and turns together, and the closer
  // fades in after it has arrived.
  app.juggler().add(
      fw::Tween(this, still ? SHORT_FADE : MOVE)
          .animate(picture_.get(), &fw::DisplayObject::alpha, &fw::DisplayObject::setAlpha, 1)
          .animate(picture_.get(), &fw::DisplayObject::x, &fw::DisplayObject::setX, W / 2)
          .animate(picture_.get(), &fw::DisplayObject::y, &fw::DisplayObject::setY, H / 2)
          .animate(picture_.get(), &fw::DisplayObject::scaleX, &fw::DisplayObject::setScaleX,
                   w > 0 ? target_.width / w : 1)
          .animate(picture_.get(), &fw::DisplayObject::scaleY, &fw::DisplayObject::setScaleY,
                   h > 0 ? target_.height / h : 1)
          .animate(picture_.get(), &fw::DisplayObject::rotation, &fw::DisplayObject::setRotation,
                   target_.rotation)
          .onComplete(lifetime.wrap([this] {
            if (closing_ || !closer_) return;
            app.juggler().add(fw::Tween(this, CLOSER_FADE)
                                  .animate(closer_.get(), &fw::DisplayObject::alpha,
                                           &fw::DisplayObject::setAlpha, 1)
                                  .setGuard(lifetime));
          }))
          .setGuard(lifetime));
}

// The lifetime ends first: the tweens hold raw pointers to these images and must not run once they
// are released.
void PictureShow::dropView() {
  lifetime.reset();
  dimmer_.reset();
  picture_.reset();
  closer_.reset();
  MainView::dropView();
}

bool PictureShow::handleOverlayKey(const fw::KeyEvent& key) {
  if (isCloseKey(key)) close();
  return true;
}

// Does nothing before the view is built or on a second call. Dropping the opening tweens lets a
// picture closed in mid-flight turn back from where it is. lessMotion() is asked afresh, so the
// way out follows the present setting, not the one at opening.
void PictureShow::close() {
  if (closing_ || !picture_) return;
  closing_ = true;
  closer_->setTouchable(false);
  app.juggler().removeTweens(this);
  const bool still = lessMotion();
  const bool toThumbnail = startX_ != -1 && startY_ != -1 && !still;
  const float backX = toThumbnail ? startX_ : stage()->stageWidth() / 2;
  const float backY = toThumbnail ? startY_ : stage()->stageHeight() / 2;
  const double time = still ? SHORT_FADE : MOVE;
  // With less motion it fades out where it is.
  const float backScaleX = still ? picture_->scaleX() : startScaleX();
  const float backScaleY = still ? picture_->scaleY() : startScaleY();
  const float backRotation = still ? picture_->rotation() : 0;
  auto& juggler = app.juggler();
  // The closer has its own tween because its fade lasts CLOSER_FADE, while dimmer and picture
  // share the longer or shorter way back.
  juggler.add(
      fw::Tween(this, CLOSER_FADE)
          .animate(closer_.get(), &fw::DisplayObject::alpha, &fw::DisplayObject::setAlpha, 0)
          .setGuard(lifetime));
  juggler.add(
      fw::Tween(this, time)
          .animate(dimmer_.get(), &fw::DisplayObject::alpha, &fw::DisplayObject::setAlpha, 0)
          .setGuard(lifetime));
  juggler.add(
      fw::Tween(this, time)
          .animate(picture_.get(), &fw::DisplayObject::x, &fw::DisplayObject::setX, backX)
          .animate(picture_.get(), &fw::DisplayObject::y, &fw::DisplayObject::setY, backY)
          .animate(picture_.get(), &fw::DisplayObject::rotation, &fw::DisplayObject::setRotation,
                   backRotation)
          .animate(picture_.get(), &fw::DisplayObject::scaleX, &fw::DisplayObject::setScaleX,
                   backScaleX)
          .animate(picture_.get(), &fw::DisplayObject::scaleY, &fw::DisplayObject::setScaleY,
                   backScaleY)
          .animate(picture_.get(), &fw::DisplayObject::alpha, &fw::DisplayObject::setAlpha, 0)
          .onComplete(lifetime.wrap([this] {
            setVisible(false);
            // Posted: the view must not leave its layer from inside the tween that runs it.
            auto self = shared_from_this();
            app.loop().post([self] { self->removeFromParent(); });
          }))
          .setGuard(lifetime));
}

}  // namespace vedra
