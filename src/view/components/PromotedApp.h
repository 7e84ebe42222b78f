#pragma once
// What the promotion views share about one row of the promotion list: its texts in the player's
// language, whether its pictures are loaded, and the tap that opens its store page.
#include <string>

#include "utils/connection/local/DBTypes.h"

namespace vedra {

class App;
class AssetManager;

namespace PromotedApp {
std::string text(const DBRow& ad, const char* key);
// The German or the English field (title, description) by the language setting.
std::string localized(App& game, const DBRow& ad, const std::string& field);
bool hasTexture(AssetManager& assets, const DBRow& ad, const char* nameKey);
// Reports "ad_link_clicked" and opens the app's store page for the running system.
void open(App& game, const DBRow& ad);
}  // namespace PromotedApp

}  // namespace vedra
