#pragma once
// What a view needs from the application: localised texts, the asset manager, the loop, the
// animation clock, the stage scales and the log. App implements it; view tests implement it
// with the real loop, stage and assets and no App. UI thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "framework/core/EventLoop.h"
#include "framework/core/Log.h"

namespace fw {
class Juggler;
}

namespace vedra {

class IPlayObserver;

class AssetManager;

class ViewHost {
 public:
  virtual ~ViewHost() = default;

  // The text of an identifier in the current language (the identifier itself when missing).
  virtual std::string transl(const std::string& key) = 0;
  virtual AssetManager& assets() = 0;
  virtual fw::EventLoop& loop() = 0;
  // The app's tweens and delayed calls; a reload cancels what is left on it.
  virtual fw::Juggler& juggler() = 0;
  // Design units (640 x 1136) to stage units; by default the configuration's screen fitting.
  virtual double stageScaleX() const;
  virtual double stageScaleY() const;
  // The player's text size as a factor of the design's type sizes (1, 1.25 or 1.5).
  virtual double textScale() const { return 1; }
  // The player asked for less motion: the background stands still, nothing blinks, and panels
  // and overlays come and go with short fades instead of growing, shrinking or flying.
  virtual bool reducedMotion() const { return false; }
  // The app's one popup: a message ("info") or a question ("choice") whose answer reaches
  // callback; nothing shows where there is no popup.
  virtual void showPopup(const std::string& /*text*/, const std::string& /*title*/,
                         const std::string& /*mode*/, std::function<void(bool)> /*callback*/) {}
  // Who hears what the views show and answers where a player would (the autoplay and its
  // transcript); null in a game played by hand.
  virtual IPlayObserver* playObserver() { return nullptr; }
  // The active look's colour under key (its chat type's colours), or fallback.
  virtual uint32_t lookColor(const std::string& /*key*/, uint32_t fallback) { return fallback; }
  // The app's one diagnostic sink; it keeps nothing.
  virtual void log(std::string_view line, fw::LogLevel level = fw::LogLevel::Info) = 0;
};

}  // namespace vedra
