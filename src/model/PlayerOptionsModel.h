#pragma once
// The player's comfort options (text size, reduced motion, quiet hours) in a small table of the
// game's own, `player_options`, made when missing. It lives apart from the settings row so the
// row's `version`, which content updates compare, is never written for them. Loaded through the
// database queue when made; every change is stored at once and announced as UPDATE. UI thread
// only.
#include <cstdint>
#include <map>
#include <string>

#include "model/MainModel.h"

namespace vedra {

class PlayerOptionsModel : public MainModel {
 public:
  static constexpr const char* TEXT_SIZE = "text_size";            // per cent: 100, 125 or 150
  static constexpr const char* REDUCED_MOTION = "reduced_motion";  // 1: still background, fades
  static constexpr const char* QUIET_HOURS = "quiet_hours";        // 1: no reminders at night
  static constexpr const char* CREATE_TABLE =
      "CREATE TABLE IF NOT EXISTS player_options (name TEXT PRIMARY KEY NOT NULL, "
      "value INTEGER NOT NULL)";
  // Dispatched on the app's events when the text size changed, so the texts shown re-measure.
  static constexpr const char* TEXT_SIZE_CHANGED = "textSizeChanged";

  explicit PlayerOptionsModel(ModelHost& host);

  // The stored value, or the option's default while none is stored (or not loaded yet).
  int64_t get(const std::string& name) const;
  void set(const std::string& name, int64_t value);
  bool quietHours() const { return get(QUIET_HOURS) != 0; }
  // The text size as a factor of the design's sizes; a stored size that is none of the three
  // steps reads as the design's own.
  double textScale() const;
  bool loaded() const { return loaded_; }
  static int64_t defaultOf(const std::string& name);

 private:
  std::map<std::string, int64_t> values_;
  bool loaded_ = false;
};

}  // namespace vedra
