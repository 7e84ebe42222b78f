/*
 * Runs the host's background music as one track whose volume is moved by one shared fade.
 * Starting, switching and pausing all go through that fade and applyVolume, which keeps
 * current_volume in step with the track. The host decides whether music may start or switch, and
 * which track is wanted.
 */
#include "utils/BgMusic.h"

#include "framework/audio/SoundChannel.h"
#include "utils/AssetManager.h"
#include "utils/SoundHost.h"

namespace vedra {

BgMusic::BgMusic(SoundHost& host) : host_(host), fade_(host.loop()) {}

BgMusic::~BgMusic() {
  stopMusic();
}

bool BgMusic::isPlaying() const {
  return track_ && track_->isPlaying();
}

std::string BgMusic::wantedTrack() const {
  std::string name = host_.musicTrack();
  return name.empty() ? DEFAULT_TRACK : name;
}

void BgMusic::startMusic() {
  if (!host_.isMusicActive()) return;
  // Without this, a repeated call at full volume would drop the music back to START_VOLUME and
  // fade it in again.
  if (isPlaying() && current_volume >= MAX_VOLUME && !fade_.running()) return;
  fade_.cancel();
  applyVolume(START_VOLUME);
  if (!isPlaying()) playTrack(wantedTrack());
  fade_.start(START_VOLUME, MAX_VOLUME, VOLUME_ANIMATION, [this](double v) { applyVolume(v); });
}

void BgMusic::switchSound(double fadeInSeconds, double fadeOutSeconds) {
  if (!host_.isMusicActive()) return;
  // Fading from current_volume avoids a jump when a switch comes mid-fade; the new track is chosen
  // only once the fade-out ends.
  fade_.start(
      current_volume, START_VOLUME, fadeOutSeconds, [this](double v) { applyVolume(v); },
      [this, fadeInSeconds] {
        if (track_) track_->stop();
        track_.reset();
        playTrack(wantedTrack());
        fade_.start(START_VOLUME, MAX_VOLUME, fadeInSeconds, [this](double v) { applyVolume(v); });
      });
}

void BgMusic::stopMusic() {
  fade_.cancel();
  if (track_) track_->stop();
  track_.reset();
}

// Only lowers the volume: the track is kept, so startMusic can fade it back in without restarting
// it.
void BgMusic::pauseMusic() {
  fade_.cancel();
  applyVolume(START_VOLUME);
}

void BgMusic::playTrack(const std::string& name) {
  currentFile_ = name;
  current_volume = START_VOLUME;
  // Null when the sound or audio system is absent; the volume is then still tracked.
  track_ = host_.assets().playMusic(name, static_cast<float>(START_VOLUME));
}

void BgMusic::applyVolume(double volume) {
  current_volume = volume;
  if (track_) track_->setVolume(static_cast<float>(volume));
}

}  // namespace vedra
