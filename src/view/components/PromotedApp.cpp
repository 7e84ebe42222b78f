#include "view/components/PromotedApp.h"

#include "App.h"
#include "Config.h"
#include "model/SettingsModel.h"
#include "utils/AssetManager.h"

namespace vedra::PromotedApp {

std::string text(const DBRow& ad, const char* key) {
  auto it = ad.find(key);
  return it != ad.end() && it->is_string() ? it->get<std::string>() : "";
}

std::string localized(App& game, const DBRow& ad, const std::string& field) {
  SettingsModel* settings = game.settingsModel();
  const bool german = settings && settings->getSettingText("language") == "de";
  return text(ad, (field + (german ? "_de" : "_en")).c_str());
}

bool hasTexture(AssetManager& assets, const DBRow& ad, const char* nameKey) {
  const std::string name = text(ad, nameKey);
  return !name.empty() && assets.getTexture(name) != nullptr;
}

void open(App& game, const DBRow& ad) {
  game.saveEvent({{"kind", "ad_link_clicked"},
                  {"id", ad.value("db_id", nlohmann::json())},
                  {"title", text(ad, "title_de")}});
  game.openUrl(text(ad, Config::getInstance().os() == "ios" ? "link_ios" : "link_android"));
}

}  // namespace vedra::PromotedApp
