#pragma once
// The device's volume: the music stream's level, the mute switch (iOS) and their changes.
// Phones implement it natively; the desktop leaves the volume to the system mixer
// (DesktopVolumeService) and tests use RecordingVolumeService. UI thread only.
#include <functional>

namespace fw {

enum class VolumeStream { Music, Ring, Alarm, System, Other };

class VolumeService {
 public:
  struct Handlers {
    std::function<void(VolumeStream stream, double volume)> volumeChanged;
    std::function<void(bool muted)> muteSwitchChanged;
  };

  virtual ~VolumeService() = default;

  // False (or an exception) when the service cannot start.
  virtual bool initialise() = 0;
  virtual bool isSupported() const = 0;
  // The device's volume keys control the music stream while the game runs.
  virtual void controlMusicStreamWithKeys() = 0;
  virtual void setMuteWatching(bool on) = 0;
  // The next change of the mute switch that is reported: to muted (true) or to sound (false).
  virtual void waitForMuteSwitch(bool muted) = 0;
  virtual bool muteSwitchOn() const = 0;
  virtual double volume() const = 0;  // the music stream, 0 to 1
  // Reports flow while registered; unregistering stops them.
  virtual void registerListener(Handlers handlers) = 0;
  virtual void unregisterListener() = 0;
};

}  // namespace fw
