/*
 * Plays one story sound and steers its volume through a single fade object. The first playSound
 * announces the start, opens the channel and arranges the end callback; later calls just bring the
 * volume back. A fade out ends in dispose, which lets go of the channel.
 */
#include "services/ChatSound.h"

#include "framework/audio/SoundChannel.h"
#include "utils/AssetManager.h"
#include "utils/SoundHost.h"

namespace vedra {

ChatSound::ChatSound(SoundHost& host, NodePtr storyNode, Ended ended)
    : node(std::move(storyNode)),
      nodePayload(node ? node->nodePayload : nlohmann::json::object()),
      host_(host),
      ended_(std::move(ended)),
      fade_(host.loop()) {}

ChatSound::~ChatSound() {
  dispose();
}

bool ChatSound::isPlaying() const {
  return channel_ && channel_->isPlaying();
}

void ChatSound::playSound(bool fadeIn) {
  const bool active = host_.isSoundActive();
  const double startVolume = fadeIn || !active ? 0 : 1;
  // Runs once per object: a later playSound, as after a pause, does not restart the file.
  if (!started_) {
    started_ = true;
    current_volume = startVolume;
    const int loops = node && node->flag("loop") ? -1 : 0;
    // Said before the sound starts: the story goes on whether or not the sound can play.
    dispatchEventWith(EVENT_SOUNDPLAYED);
    const std::string name = node ? node->text("filename") : "";
    channel_ = host_.assets().playSound(name, 0, loops, static_cast<float>(startVolume));
    if (loops == 0) {
      // The end may be reported after this object is gone, so the handler holds a weak pointer and
      // locks it before use.
      std::weak_ptr<ChatSound> weak = weak_from_this();
      auto end = [this, weak] {
        auto self = weak.lock();
        if (!self) return;
        channel_.reset();
        fade_.cancel();
        if (ended_) ended_(*this);
      };
      // A sound that cannot play (missing, no audio system) is over at once.
      if (channel_) {
        channel_->setEndHandler(end);
      } else {
        // Posted to the loop, not called here, so the owner's callback does not run inside
        // playSound.
        host_.loop().post(end);
      }
    }
  }
  if (!isPlaying()) return;
  if (host_.appActive() && fadeIn && active) {
    fade_.start(current_volume, 1, node ? node->seconds("fadein") : 0,
                [this](double v) { applyVolume(v); });
  } else {
    fade_.cancel();
    applyVolume(startVolume);
  }
}

void ChatSound::fadeOut(double seconds, std::function<void()> done) {
  fade_.start(
      current_volume, 0, seconds, [this](double v) { applyVolume(v); },
      [this, done = std::move(done)] {
        dispose();
        if (done) done();
      });
}

void ChatSound::pauseMusic() {
  // A running fade would raise the volume again after the silence.
  fade_.cancel();
  applyVolume(0);
}

void ChatSound::dispose() {
  fade_.cancel();
  if (channel_) channel_->stop();
  channel_.reset();
}

void ChatSound::applyVolume(double volume) {
  current_volume = volume;
  if (channel_) channel_->setVolume(static_cast<float>(volume));
}

}  // namespace vedra
