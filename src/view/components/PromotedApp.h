#pragma once
// What the promotion views share about one row of the promotion list: its texts in the player's
// language, whether its pictures are loaded, and the tap that opens its store page.
#include <functional>
#include <string>

#include "framework/core/EventDispatcher.h"
#include "utils/connection/local/DBTypes.h"

namespace vedra {

class AdsModel;
class App;
class AssetManager;

// Keeps a promotion view in step with the list: emptied while it is replaced, rebuilt when the
// new pictures are in. Lives as a member of the view and lets go of the model with it.
class AdsFollower {
 public:
  AdsFollower(AdsModel* ads, std::function<void()> emptied, std::function<void()> rebuilt);
  ~AdsFollower();
  AdsFollower(const AdsFollower&) = delete;
  AdsFollower& operator=(const AdsFollower&) = delete;

 private:
  AdsModel* ads_;
  fw::EventDispatcher::ListenerId start_ = 0, finish_ = 0;
};

namespace PromotedApp {
std::string text(const DBRow& ad, const char* key);
// The German or the English field (title, description) by the language setting.
std::string localized(App& game, const DBRow& ad, const std::string& field);
bool hasTexture(AssetManager& assets, const DBRow& ad, const char* nameKey);
// Reports "ad_link_clicked" and opens the app's store page for the running system.
void open(App& game, const DBRow& ad);
}  // namespace PromotedApp

}  // namespace vedra
