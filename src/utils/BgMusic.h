#pragma once
// The background music: one looping track at a time, the one the story chose last (setting
// `bgsound`). It fades in slowly; the story changes it with a fade-out and a fade-in; going to
// the background silences it without stopping it, so it comes back where it is. Lives as long
// as the app's process, across reloads. UI thread only.
#include <memory>
#include <string>

#include "framework/audio/VolumeFade.h"

namespace fw {
class SoundChannel;
}

namespace vedra {

class SoundHost;

class BgMusic {
 public:
  static constexpr double START_VOLUME = 0;
  static constexpr double MAX_VOLUME = 1;
  static constexpr double VOLUME_ANIMATION = 30;  // s of the slow fade-in
  static constexpr const char* DEFAULT_TRACK = "loop";

  explicit BgMusic(SoundHost& host);
  ~BgMusic();
  BgMusic(const BgMusic&) = delete;
  BgMusic& operator=(const BgMusic&) = delete;

  // Starts the track of `bgsound` from its beginning, or lets a silenced one fade back in where
  // it is; over VOLUME_ANIMATION. Nothing while music may not play or the track is at full volume.
  void startMusic();
  // The story's change of track: the playing one fades out, then the one of `bgsound` fades in.
  void switchSound(double fadeInSeconds, double fadeOutSeconds);
  void stopMusic();
  // Silent at once; the track keeps running.
  void pauseMusic();
  // The track last started.
  const std::string& getCurrentFile() const { return currentFile_; }

  double currentVolume() const { return current_volume; }
  bool isPlaying() const;
  const fw::SoundChannel* track() const { return track_.get(); }

 private:
  void playTrack(const std::string& name);
  std::string wantedTrack() const;
  void applyVolume(double volume);

  SoundHost& host_;
  std::shared_ptr<fw::SoundChannel> track_;
  std::string currentFile_;
  double current_volume = START_VOLUME;
  fw::VolumeFade fade_;
};

}  // namespace vedra
