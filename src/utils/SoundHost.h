#pragma once
// What the music and the story's sounds need from the application: whether they may be heard
// now, the asset store that plays them, the loop their fades run on, and the track the story
// chose last. App implements it; the sound tests implement it with a real audio system.
// UI thread only.
#include <string>

namespace fw {
class EventLoop;
}

namespace vedra {

class AssetManager;

class SoundHost {
 public:
  virtual ~SoundHost() = default;
  // In the foreground, the display running, the setting on and the device not muted.
  virtual bool isSoundActive() const = 0;
  virtual bool isMusicActive() const = 0;
  // In the foreground.
  virtual bool appActive() const = 0;
  virtual AssetManager& assets() = 0;
  virtual fw::EventLoop& loop() = 0;
  // The setting `bgsound`: the asset name of the music track; empty when unset.
  virtual std::string musicTrack() = 0;
};

}  // namespace vedra
