#pragma once
// The chat's bottom bar as the chat controller drives it (ChatBottom implements it): it shows
// who is writing, the contact's busy text with the countdown and the skip button.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace vedra {

class IChatBottom {
 public:
  virtual ~IChatBottom() = default;
  // Modes from the controller: "none", "writing", "writing_user", "writing_standby" (payload
  // {node_id}) and "busy" (the waiting node's payload plus node_id, text and image).
  virtual void setMode(const std::string& mode, const nlohmann::json& payload) = 0;
  // The price of skipping the running wait changed (Skipcoins); the skip button shows it while
  // the bar offers the skip.
  virtual void showSkipPrice(int64_t /*price*/) {}
};

}  // namespace vedra
