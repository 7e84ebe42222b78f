#pragma once
// The values the server controls, read once at start from DATA/game.json: the skip prices, the
// two one-time rewards, the start balance and the promoted apps. A missing file or member takes
// the default; a member of the wrong kind is reported and takes the default too; a file that is
// not JSON stops the start (its owner meant something and should hear about it).
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vedra::server {

class GameValues {
 public:
  static constexpr const char* FILE_NAME = "game.json";

  static GameValues defaults();
  // Problems that did not stop the load are appended to warnings.
  static std::optional<GameValues> load(const std::string& path, std::vector<std::string>* warnings,
                                        std::string* error);
  static std::optional<GameValues> parse(const std::string& text,
                                         std::vector<std::string>* warnings, std::string* error);

  // The members of a device report's answer.
  nlohmann::json deviceAnswer() const;
  // The `unserespiele` list of the promoted-apps answer, every entry complete.
  const nlohmann::json& promotedApps() const { return promotedApps_; }

  int64_t skipcostsMultiplier = 10;   // Skipcoins per half minute of waiting skipped
  int64_t skipcostsMax = 75;          // the highest price of one skip
  int64_t rewardFbshare = 60;         // once, for sharing the app
  int64_t rewardStorelink = 60;       // once, for opening the store page
  int64_t premiumCurrencyStart = 50;  // the balance of a new installation

 private:
  nlohmann::json promotedApps_ = nlohmann::json::array();
};

}  // namespace vedra::server
