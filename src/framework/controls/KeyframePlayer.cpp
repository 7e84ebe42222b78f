/*
 * Turns the tracks of one clip into images and moves them as time passes. play() picks the clip,
 * builds the pieces if the clip changed, poses them at time 0 and registers a frame call; each
 * call then runs advanceTime(), which adds the time and poses again. The call drops out when
 * playing ends or the stage is gone, and joining a stage registers it again with the elapsed time
 * kept.
 */
#include "framework/controls/KeyframePlayer.h"

#include "framework/controls/StageJuggler.h"
#include "framework/core/Log.h"

namespace fw {

KeyframePlayer::KeyframePlayer(std::shared_ptr<const KeyframeAnimation> animation,
                               std::shared_ptr<TextureAtlas> atlas, std::string armature)
    : animation_(std::move(animation)), atlas_(std::move(atlas)), armature_(std::move(armature)) {
  setTouchable(false);
  if (!animation_) Log::warn(str("KeyframePlayer ", armature_, ": no animation data"));
  if (!atlas_) Log::warn(str("KeyframePlayer ", armature_, ": no atlas"));
}

bool KeyframePlayer::play(const std::string& name) {
  // The clip is a plain pointer into animation_, which this player holds for its whole life and
  // does not replace.
  const KeyframeAnimation::Clip* clip = animation_ ? animation_->clip(armature_, name) : nullptr;
  if (!clip) {
    Log::warn(str("KeyframePlayer: no animation '", name, "' in armature '", armature_, "'"));
    return false;
  }
  // Replaying the same clip reuses its images and only rewinds the time.
  if (clip != clip_) {
    clip_ = clip;
    animationName_ = name;
    buildPieces();
  }
  elapsedMs_ = 0;
  playing_ = true;
  // Posed right away, so the first pose shows without waiting for a frame, and also while off the
  // stage.
  pose();
  runOnJuggler();
  return true;
}

void KeyframePlayer::stop() {
  playing_ = false;
}

void KeyframePlayer::buildPieces() {
  removeChildren();
  pieces_.clear();
  for (const auto& track : clip_->tracks) {
    auto texture = atlas_ ? atlas_->getTexture(track.piece) : nullptr;
    if (!texture) {
      if (atlas_) Log::warn(str("KeyframePlayer: piece '", track.piece, "' is not in the atlas"));
      // The empty entry keeps pieces_ and the clip's tracks on the same index, which pose() relies
      // on.
      pieces_.push_back(nullptr);
      continue;
    }
    auto image = std::make_shared<Image>(texture);
    image->setTouchable(false);
    if (track.pivot) {
      image->setPivot(track.pivot->x, track.pivot->y);
    } else {
      // A track without a pivot turns and scales about the middle of its picture.
      image->setPivot(texture->width() / 2, texture->height() / 2);
    }
    addChild(image);
    pieces_.push_back(std::move(image));
  }
}

void KeyframePlayer::pose() {
  if (!clip_) return;
  float t = clip_->passTime(elapsedMs_);
  for (size_t i = 0; i < pieces_.size() && i < clip_->tracks.size(); ++i) {
    if (!pieces_[i]) continue;
    auto p = clip_->tracks[i].poseAt(t);
    Image& image = *pieces_[i];
    image.setPosition(p.x, p.y);
    image.setScale(p.scale);
    image.setRotation(p.rotation);
    image.setAlpha(p.alpha);
  }
}

void KeyframePlayer::advanceTime(double dtMs) {
  if (!playing_ || !clip_) return;
  // A negative or NaN step counts as 0, so time never runs backwards.
  elapsedMs_ += dtMs > 0 ? dtMs : 0;
  pose();
  if (clip_->isFinished(elapsedMs_)) {
    // Cleared before the event, so a listener can call play() and have it last.
    playing_ = false;
    auto self = weak_from_this().lock();
    dispatchEventWith(COMPLETE, {{"animation", animationName_}});
  }
}

void KeyframePlayer::runOnJuggler() {
  if (onJuggler_ || !playing_) return;
  Juggler* juggler = StageJuggler::find(*this);
  if (!juggler) return;  // starts when it joins a stage
  onJuggler_ = true;
  std::weak_ptr<DisplayObject> weak = weak_from_this();
  juggler->add(FrameCall([this](double dt) {
                 advanceTime(dt);
                 // Off the stage it rests; joining one again starts it anew.
                 onJuggler_ = playing_ && stage() != nullptr;
                 return onJuggler_;
               })
                   .setTarget(this)
                   .setGuard(std::weak_ptr<const void>(weak)));
}

void KeyframePlayer::onStageChanged() {
  if (stage()) runOnJuggler();
}

}  // namespace fw
