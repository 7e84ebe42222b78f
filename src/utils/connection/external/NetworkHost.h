#pragma once
// What the request front needs from the application: the error popup, the loading indicator,
// localised texts and the two settings sent with every request. App implements it; tests use a
// recording double. UI thread only.
#include <string>

#include <nlohmann/json.hpp>

namespace vedra {

class NetworkHost {
 public:
  virtual ~NetworkHost() = default;

  // The app's one popup in info mode.
  virtual void showPopup(const std::string& text, const std::string& title) = 0;
  // The text of an identifier in the current language (the identifier itself when missing).
  virtual std::string transl(const std::string& key) = 0;
  virtual void startLoading() = 0;
  virtual void stopLoading() = 0;
  // A value of the settings row ("language", "app_id"); null when it is not set or no settings
  // model exists (between the two games of a reload).
  virtual nlohmann::json getSetting(const std::string& key) = 0;
};

}  // namespace vedra
