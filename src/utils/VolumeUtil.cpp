#include "utils/VolumeUtil.h"

#include <exception>

#include "framework/core/Log.h"

namespace vedra {

VolumeUtil::VolumeUtil(fw::VolumeService& service, bool ios, Host host)
    : service_(service), ios_(ios), host_(std::move(host)) {
  try {
    supported_ = service_.initialise() && service_.isSupported();
    if (!supported_) return;
    service_.controlMusicStreamWithKeys();
    setupEvents();
  } catch (const std::exception& e) {
    supported_ = false;
    listening_ = false;
    fw::Log::write(fw::LogLevel::Warning,
                   fw::str("VolumeUtil: the volume service failed; sound ignores it: ", e.what()));
  }
}

VolumeUtil::~VolumeUtil() {
  if (listening_) removeEvents();
}

void VolumeUtil::setupEvents() {
  if (!supported_) return;
  service_.setMuteWatching(true);
  latestMusicVolume = service_.volume();
  // The next report to wait for is the switch leaving where it stands now.
  if (ios_) service_.waitForMuteSwitch(!service_.muteSwitchOn());
  fw::VolumeService::Handlers handlers;
  handlers.volumeChanged = [this](fw::VolumeStream stream, double volume) {
    onVolumeChanged(stream, volume);
  };
  handlers.muteSwitchChanged = [this](bool muted) { onMuteSwitch(muted); };
  service_.registerListener(std::move(handlers));
  listening_ = true;
}

void VolumeUtil::removeEvents() {
  if (!supported_) return;
  service_.setMuteWatching(false);
  service_.unregisterListener();
  listening_ = false;
}

bool VolumeUtil::isMuted() const {
  if (!supported_) return false;
  if (ios_ && service_.muteSwitchOn()) return true;
  return service_.volume() <= 0;
}

double VolumeUtil::getVolume() const {
  return supported_ ? service_.volume() : -1;
}

void VolumeUtil::onVolumeChanged(fw::VolumeStream stream, double volume) {
  if (stream == fw::VolumeStream::Music) {
    // Whether music plays is judged apart from the device's volume: the service already reports
    // the new one, so a check that counted it would never see the music that is to stop.
    if (volume <= 0 && host_.musicWanted && host_.musicWanted()) {
      if (host_.pauseSounds) host_.pauseSounds();
    } else if (volume > 0 && latestMusicVolume <= 0) {
      if (host_.startSounds) host_.startSounds();
    }
  }
  latestMusicVolume = volume;
}

void VolumeUtil::onMuteSwitch(bool muted) {
  service_.waitForMuteSwitch(!muted);
  if (muted) {
    if (host_.pauseSounds) host_.pauseSounds();
  } else if (host_.startSounds) {
    host_.startSounds();
  }
}

}  // namespace vedra
