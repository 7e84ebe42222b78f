/*
 * Reads rows of the promotion list tolerantly, picks the language of their texts and reports and
 * opens their links; AdsFollower ties a view's callbacks to the model's reload events.
 */
#include "view/components/PromotedApp.h"

#include "App.h"
#include "Config.h"
#include "model/AdsModel.h"
#include "model/SettingsModel.h"
#include "utils/AssetManager.h"

namespace vedra {

AdsFollower::AdsFollower(AdsModel* ads, std::function<void()> emptied,
                         std::function<void()> rebuilt)
    : ads_(ads) {
  // Without a model nothing is registered, and the destructor has nothing to remove.
  if (!ads_) return;
  start_ = ads_->addEventListener(AdsModel::ADS_RELOAD_START,
                                  [emptied = std::move(emptied)](fw::Event&) { emptied(); });
  finish_ = ads_->addEventListener(AdsModel::ADS_RELOAD_FINISH,
                                   [rebuilt = std::move(rebuilt)](fw::Event&) { rebuilt(); });
}

// The model is held by a plain pointer and used here, so it must outlive the follower.
AdsFollower::~AdsFollower() {
  if (!ads_) return;
  ads_->removeEventListener(AdsModel::ADS_RELOAD_START, start_);
  ads_->removeEventListener(AdsModel::ADS_RELOAD_FINISH, finish_);
}

}  // namespace vedra

namespace vedra::PromotedApp {

// A missing key and a value that is not a string, such as null, both give "".
std::string text(const DBRow& ad, const char* key) {
  auto it = ad.find(key);
  return it != ad.end() && it->is_string() ? it->get<std::string>() : "";
}

// For "title" this reads "title_de" or "title_en"; without settings it is English.
std::string localized(App& game, const DBRow& ad, const std::string& field) {
  SettingsModel* settings = game.settingsModel();
  const bool german = settings && settings->getSettingText("language") == "de";
  return text(ad, (field + (german ? "_de" : "_en")).c_str());
}

bool hasTexture(AssetManager& assets, const DBRow& ad, const char* nameKey) {
  const std::string name = text(ad, nameKey);
  return !name.empty() && assets.hasTexture(name);
}

void open(App& game, const DBRow& ad) {
  game.saveEvent({{"kind", "ad_link_clicked"},
                  {"id", ad.value("db_id", nlohmann::json())},
                  {"title", text(ad, "title_de")}});
  // Every system other than "ios" gets the Android link.
  game.openUrl(text(ad, Config::getInstance().os() == "ios" ? "link_ios" : "link_android"));
}

}  // namespace vedra::PromotedApp
