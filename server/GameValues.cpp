/*
 * Reads the server's values from JSON into a GameValues that starts out with its defaults, so a
 * member that is missing or refused simply leaves them in place. load deals with the file and
 * parse with its text; parse sends the numbers through readValue and the list entries through
 * promotedApp. Problems inside the object become warnings and the load goes on, while an
 * unreadable file or text that is not a JSON object gives nullopt and an error.
 */
#include "GameValues.h"

#include <utility>

#include "framework/core/Files.h"

namespace vedra::server {
namespace {

constexpr int64_t MAX_VALUE = 1000000;
constexpr size_t MAX_APPS = 100;

// The members of one promoted app besides its id, with the kind each must have.
const char* const TEXT_MEMBERS[] = {"title_de",   "title_en",    "description_de", "description_en",
                                    "image_path", "image_name",  "banner_path",    "banner_name",
                                    "link_ios",   "link_android"};
const char* const NUMBER_MEMBERS[] = {"image_width", "image_height"};

void readValue(const nlohmann::json& file, const char* key, int64_t& target,
               std::vector<std::string>* warnings) {
  auto it = file.find(key);
  if (it == file.end()) return;
  // 10.0 is a float to the parser and is refused. So is a number above the int64_t range:
  // 18446744073709551615 is read as unsigned and converts to -1, which the test for below 0
  // catches. The bounds 0 and 1000000 themselves pass.
  if (!it->is_number_integer() || it->get<int64_t>() < 0 || it->get<int64_t>() > MAX_VALUE) {
    warnings->push_back(std::string(key) + " is not a whole number from 0 to 1000000; default " +
                        std::to_string(target) + " kept");
    return;
  }
  target = it->get<int64_t>();
}

// Builds the entry afresh instead of copying it, so members outside the two tables do not reach
// the answer. A missing member becomes "" or 0, but one of the wrong kind drops the whole entry.
std::optional<nlohmann::json> promotedApp(const nlohmann::json& entry, size_t index,
                                          std::vector<std::string>* warnings) {
  const std::string where = "unserespiele[" + std::to_string(index) + "]";
  if (!entry.is_object()) {
    warnings->push_back(where + " is not an object; left out");
    return std::nullopt;
  }
  auto id = entry.find("id");
  if (id == entry.end() || !id->is_number_integer() || id->get<int64_t>() <= 0) {
    warnings->push_back(where + " has no positive whole `id`; left out");
    return std::nullopt;
  }
  nlohmann::json app = {{"id", id->get<int64_t>()}};
  for (const char* key : TEXT_MEMBERS) {
    auto it = entry.find(key);
    if (it != entry.end() && !it->is_string()) {
      warnings->push_back(where + "." + key + " is not a text; left out");
      return std::nullopt;
    }
    app[key] = it != entry.end() ? it->get<std::string>() : "";
  }
  for (const char* key : NUMBER_MEMBERS) {
    auto it = entry.find(key);
    if (it != entry.end() && !it->is_number_integer()) {
      warnings->push_back(where + "." + key + " is not a whole number; left out");
      return std::nullopt;
    }
    app[key] = it != entry.end() ? it->get<int64_t>() : 0;
  }
  return app;
}

}  // namespace

GameValues GameValues::defaults() {
  return GameValues();
}

std::optional<GameValues> GameValues::load(const std::string& path,
                                           std::vector<std::string>* warnings, std::string* error) {
  // Only a missing file means defaults; one that exists but cannot be read is an error.
  if (!fw::files::exists(path)) return defaults();
  std::string why;
  std::optional<std::string> text = fw::files::readText(path, &why);
  if (!text) {
    *error = path + ": " + why;
    return std::nullopt;
  }
  std::optional<GameValues> values = parse(*text, warnings, &why);
  if (!values) *error = path + ": " + why;
  return values;
}

std::optional<GameValues> GameValues::parse(const std::string& text,
                                            std::vector<std::string>* warnings,
                                            std::string* error) {
  nlohmann::json file = nlohmann::json::parse(text, nullptr, false);
  if (file.is_discarded() || !file.is_object()) {
    *error = "not a JSON object";
    return std::nullopt;
  }
  GameValues values;
  readValue(file, "skipcosts_multiplier", values.skipcostsMultiplier, warnings);
  readValue(file, "skipcosts_max", values.skipcostsMax, warnings);
  readValue(file, "reward_fbshare", values.rewardFbshare, warnings);
  readValue(file, "reward_storelink", values.rewardStorelink, warnings);
  readValue(file, "premium_currency_start", values.premiumCurrencyStart, warnings);
  auto apps = file.find("unserespiele");
  if (apps != file.end()) {
    if (!apps->is_array()) {
      warnings->push_back("unserespiele is not a list; no promoted apps");
    } else {
      // The cap counts entries kept, not entries seen: with 3 bad ones among the first 103, the
      // loop ends after index 102 with 100 kept. Later entries are neither read nor reported. i
      // stays the position in the file, so a warning names the right entry.
      for (size_t i = 0; i < apps->size() && values.promotedApps_.size() < MAX_APPS; ++i) {
        if (auto app = promotedApp((*apps)[i], i, warnings)) {
          values.promotedApps_.push_back(std::move(*app));
        }
      }
    }
  }
  return values;
}

nlohmann::json GameValues::deviceAnswer() const {
  return {{"skipcosts_multiplier", skipcostsMultiplier},
          {"skipcosts_max", skipcostsMax},
          {"reward_fbshare", rewardFbshare},
          {"reward_storelink", rewardStorelink},
          {"premium_currency_start", premiumCurrencyStart}};
}

}  // namespace vedra::server
