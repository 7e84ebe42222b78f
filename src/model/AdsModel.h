#pragma once
// The cross-promotion list: the rows of `ads` in id order, with each app's icon and banner loaded
// into the asset store (a picture the game ships under that name is taken from the install
// folder, any other from its web address). Loaded with the other models at start; the server
// refresh replaces the table when the server knows an app we do not, and the pictures of the
// old list are dropped with it.
#include <set>
#include <string>
#include <vector>

#include "framework/core/EventLoop.h"
#include "model/MainModel.h"
#include "utils/connection/local/DBTypes.h"

namespace vedra {

class AdsModel : public MainModel {
 public:
  static constexpr const char* URL_FETCH = "devices/fetchUnserespiele";
  static constexpr int64_t FETCH_TIMEOUT = 900000;  // ms between refreshes
  static constexpr int64_t FIRST_FETCH_DELAY = 5000;
  static constexpr const char* ADS_RELOAD_START = "adsReloadStarted";
  static constexpr const char* ADS_RELOAD_FINISH = "adsReloadFinish";

  explicit AdsModel(ModelHost& host);
  ~AdsModel() override;

  // The first `limit` rows; all of them when limit is 0 or less or above the row count.
  std::vector<DBRow> getCurrentAds(int limit = -1) const;
  bool findAdById(int64_t serverId) const;
  const std::vector<DBRow>& getAds() const { return ads_; }
  // Reads the table again and loads the pictures; "adsReloadFinish" when they are in.
  void reloadAds();
  // Takes an answer of URL_FETCH: replaces the table when it names an app we do not have.
  void applyFetchAnswer(const nlohmann::json& answer);

 private:
  void load(bool announceInit);
  void loadPictures();
  void dropPictures(const nlohmann::json& entries);
  void fetch();

  std::vector<DBRow> ads_;
  std::set<std::string> loadedPictures_;  // the names this model put into the asset store
  fw::EventLoop::TimerId fetchTimer_ = 0;
};

}  // namespace vedra
