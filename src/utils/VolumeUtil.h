#pragma once
// Keeps the music and the chat sounds quiet while the device is muted: its music volume at zero,
// or (iOS) its mute switch on. App asks isMuted before any sound plays, subscribes with
// setupEvents whenever its views start or it comes to the front, and unsubscribes with
// removeEvents in the background and before a reload. Made once per process; UI thread only.
#include <functional>

#include "framework/services/VolumeService.h"

namespace vedra {

class VolumeUtil {
 public:
  // What the volume changes act on: the app's music and chat sounds.
  struct Host {
    // Music would play now if the device were not muted: the app in front and the music on.
    std::function<bool()> musicWanted;
    std::function<void()> pauseSounds;  // the background music and the chat sounds
    std::function<void()> startSounds;
  };

  // A service that is missing or fails at start leaves the game unmuted for the process.
  VolumeUtil(fw::VolumeService& service, bool ios, Host host);
  ~VolumeUtil();
  VolumeUtil(const VolumeUtil&) = delete;
  VolumeUtil& operator=(const VolumeUtil&) = delete;

  void setupEvents();
  void removeEvents();
  // False without a service; true while the mute switch is on (iOS) or the volume is 0 or less.
  bool isMuted() const;
  // The service's music volume, or -1 without a service.
  double getVolume() const;
  bool isSupported() const { return supported_; }

  double latestMusicVolume = -1;  // the last volume a change reported

 private:
  void onVolumeChanged(fw::VolumeStream stream, double volume);
  void onMuteSwitch(bool muted);

  fw::VolumeService& service_;
  const bool ios_;
  Host host_;
  bool supported_ = false;
  bool listening_ = false;
};

}  // namespace vedra
