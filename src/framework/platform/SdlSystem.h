#pragma once
// SDL, SDL2_image and SDL2_ttf for the lifetime of this object. Only events, video (unless
// headless) and audio (when asked) are started: never the joystick, game controller or sensor
// subsystems, whose polling would keep the loop from sleeping.
namespace fw {

struct SdlOptions {
  bool video = true;   // off for headless runs: offscreen drawing needs no video driver
  bool audio = false;  // SDL2_mixer opens the device itself; this only starts the subsystem
};

class SdlSystem {
 public:
  explicit SdlSystem(SdlOptions options = {});
  ~SdlSystem();
  SdlSystem(const SdlSystem&) = delete;
  SdlSystem& operator=(const SdlSystem&) = delete;

  // False (with a log line) when SDL could not start events or video.
  bool ok() const { return ok_; }
  bool hasVideo() const { return video_; }
  bool hasAudio() const { return audio_; }

 private:
  bool ok_ = false;
  bool video_ = false;
  bool audio_ = false;
};

}  // namespace fw
