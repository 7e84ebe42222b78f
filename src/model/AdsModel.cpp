/*
 * Keeps the stored promotion rows and their pictures in step with the server's list. Loading runs
 * from the table into ads_, then through the picture queue, and ends with ADS_RELOAD_FINISH. A
 * timer asks the server again and again; an answer with an unknown app drops the old pictures,
 * rewrites the table and loads from it once more, so ads_ is filled from stored rows and not from
 * an answer. The pictures must be dropped while ads_ still holds the old rows, because their names
 * come from there.
 */
#include "model/AdsModel.h"

#include <algorithm>
#include <set>

#include "framework/core/Files.h"
#include "utils/AssetManager.h"
#include "utils/connection/external/Network.h"
#include "utils/connection/local/DBConnection.h"

namespace vedra {
namespace {

// The answer's fields that become columns of the same name (db_id comes from `id`).
const std::vector<std::string>& copiedFields() {
  // One list feeds the columns, the marks and the parameters of the insert, which keeps the three
  // in the same order. The names become part of the SQL text, so they must stay fixed here and not
  // come from an answer.
  static const std::vector<std::string> fields = {"title_de",       "title_en",    "description_de",
                                                  "description_en", "image_path",  "image_name",
                                                  "banner_path",    "banner_name", "image_width",
                                                  "image_height",   "link_ios",    "link_android"};
  return fields;
}

// Brings ids of different JSON types to one integer so that the table's and the server's can be
// compared: 12, 12.0 and the text "12" all give 12. Null, text that does not begin with a number
// and numeric text out of range give -1.
int64_t asId(const nlohmann::json& v) {
  if (v.is_number_integer()) return v.get<int64_t>();
  if (v.is_number()) return static_cast<int64_t>(v.get<double>());
  if (v.is_string()) {
    try {
      return std::stoll(v.get<std::string>());
    } catch (...) {
    }
  }
  return -1;
}

// A missing column, a null or a number reads as empty text, which loadPictures takes as no
// picture.
std::string text(const DBRow& row, const char* key) {
  auto it = row.find(key);
  return it != row.end() && it->is_string() ? it->get<std::string>() : "";
}

bool isWebAddress(const std::string& path) {
  return path.rfind("https://", 0) == 0 || path.rfind("http://", 0) == 0;
}

// Where the game ships pictures a promotion row may name: its own promotion pictures, and the
// interface pictures that load after the models (the game's own tile).
constexpr const char* SHIPPED_FOLDERS[] = {"assets/graphics/content/promo/",
                                           "assets/graphics/content/main/main/"};

}  // namespace

AdsModel::AdsModel(ModelHost& host) : MainModel(host) {
  load(true);
  fetchTimer_ = app.loop().setTimeout(FIRST_FETCH_DELAY, lifetime.wrap([this] { fetch(); }));
}

AdsModel::~AdsModel() {
  app.loop().cancel(fetchTimer_);
}

// INIT is announced for the constructor's load and not for reloads. It goes out before the
// pictures are queued, so its listeners can use the rows but must wait for ADS_RELOAD_FINISH
// before counting on the textures.
void AdsModel::load(bool announceInit) {
  app.db().query("SELECT * FROM ads ORDER BY id",
                 lifetime.wrap([this, announceInit](std::optional<DBRows> rows) {
                   // A failed read leaves ads_ as it was, and the steps after it still run.
                   if (rows) {
                     ads_ = std::move(*rows);
                   } else {
                     app.log("AdsModel: the promotion list cannot be read", fw::LogLevel::Warning);
                   }
                   if (announceInit) dispatchEventWith(INIT);
                   loadPictures();
                 }));
}

void AdsModel::loadPictures() {
  // With no asset store there is nothing to load into, but listeners waiting for the end of the
  // reload still need the event.
  if (!AssetManager::exists()) {
    dispatchEventWith(ADS_RELOAD_FINISH);
    return;
  }
  AssetManager& assets = AssetManager::getInstance();
  std::vector<std::string> sources;
  for (const DBRow& row : ads_) {
    for (const auto& [nameKey, pathKey] :
         {std::pair{"image_name", "image_path"}, std::pair{"banner_name", "banner_path"}}) {
      const std::string name = text(row, nameKey);
      const std::string path = text(row, pathKey);
      // A texture that is already there is not claimed in loadedPictures_, so one that another
      // part loaded under this name will not be dropped by this model.
      if (name.empty() || assets.hasTexture(name)) continue;
      std::string shipped;
      bool gamePicture = false;  // one of the interface's own: never dropped with the list
      for (const char* folder : SHIPPED_FOLDERS) {
        for (const char* extension : {".png", ".jpg"}) {
          std::string candidate = folder + name + extension;
          // The first file found wins, because a filled shipped skips the remaining candidates.
          // For the name "tile" the promo folder's tile.png is tried first, then its tile.jpg,
          // then the second folder.
          if (shipped.empty() &&
              fw::files::exists(fw::files::join(assets.installDir(), candidate))) {
            shipped = candidate;
            // This compares pointers, not text, which works because folder is taken from the same
            // array. The order of SHIPPED_FOLDERS therefore matters: the promotion folder must
            // stay first, or its pictures would count as the interface's own.
            gamePicture = folder != SHIPPED_FOLDERS[0];
          }
        }
      }
      if (!shipped.empty()) {
        sources.push_back(shipped);
        if (gamePicture) continue;
      } else if (isWebAddress(path) && AssetManager::assetName(path) == name) {
        sources.push_back(path);
      } else if (!path.empty()) {
        // Only web addresses are fetched: a server's path never reaches the local files.
        app.log("AdsModel: the picture " + name + " is not a web address named after it: " + path,
                fw::LogLevel::Warning);
        continue;
      } else {
        continue;
      }
      loadedPictures_.insert(name);
    }
  }
  // Queued and loaded in one go, so no other part's queue is taken along.
  for (const std::string& source : sources) assets.enqueue(source);
  assets.loadQueue(lifetime.wrap([this](double progress) {
    if (progress >= 1) dispatchEventWith(ADS_RELOAD_FINISH);
  }));
}

// Removes the loaded pictures named by the old rows or the incoming list. If they stayed,
// loadPictures would find the texture under its name and keep the old picture even where the
// server now gives another address.
void AdsModel::dropPictures(const nlohmann::json& entries) {
  if (!AssetManager::exists()) return;
  std::set<std::string> names;
  for (const DBRow& row : ads_) {
    names.insert(text(row, "image_name"));
    names.insert(text(row, "banner_name"));
  }
  for (const nlohmann::json& entry : entries) {
    if (!entry.is_object()) continue;
    for (const char* key : {"image_name", "banner_name"}) {
      const nlohmann::json& v = entry.value(key, nlohmann::json());
      if (v.is_string()) names.insert(v.get<std::string>());
    }
  }
  AssetManager& assets = AssetManager::getInstance();
  // erase returns 1 for a name that was noted, so testing and forgetting are one step. Empty names
  // may be in the set, but loadPictures never notes one, so they remove nothing.
  for (const std::string& name : names) {
    // Only what this list loaded: a server naming a texture of the game drops nothing.
    if (loadedPictures_.erase(name)) assets.removeTexture(name);
  }
}

void AdsModel::reloadAds() {
  load(false);
}

// The check also keeps begin() + limit inside the list. With 5 rows, a limit of 2 gives the first
// two, while -1, 0 and 6 give all five.
std::vector<DBRow> AdsModel::getCurrentAds(int limit) const {
  if (limit <= 0 || static_cast<size_t>(limit) > ads_.size()) return ads_;
  return std::vector<DBRow>(ads_.begin(), ads_.begin() + limit);
}

// Compares with db_id, the id the server uses, and not with the table's own id that sorts the
// rows.
bool AdsModel::findAdById(int64_t serverId) const {
  return std::any_of(ads_.begin(), ads_.end(), [serverId](const DBRow& row) {
    return row.contains("db_id") && asId(row["db_id"]) == serverId;
  });
}

void AdsModel::fetch() {
  // The next round is set before the request, so the refresh goes on when there is no network or
  // no answer comes. The first request leaves after 5 seconds, the following ones 15 minutes
  // apart.
  fetchTimer_ = app.loop().setTimeout(FETCH_TIMEOUT, lifetime.wrap([this] { fetch(); }));
  Network* net = app.network();
  if (!net) return;
  net->sendRequest(URL_FETCH, std::nullopt, lifetime.wrap([this](const nlohmann::json& answer) {
    applyFetchAnswer(answer);
  }),
                   false, false);
}

void AdsModel::applyFetchAnswer(const nlohmann::json& answer) {
  if (!answer.is_object() || !answer.contains("unserespiele")) return;
  const nlohmann::json& list = answer["unserespiele"];
  if (!list.is_array()) return;
  // With apps 1 and 2 stored, an answer naming 2 and 3 replaces the table, while one naming just
  // 1, or an empty list, changes nothing.
  bool unknown = std::any_of(list.begin(), list.end(), [this](const nlohmann::json& entry) {
    return !entry.is_object() || !findAdById(asId(entry.value("id", nlohmann::json())));
  });
  if (!unknown) return;
  std::vector<DBSql> stmts;
  // The delete shares one transaction with the inserts, so when an insert fails the old rows stay
  // in the table.
  stmts.emplace_back("DELETE FROM ads");
  std::string columns = "db_id";
  std::string marks = "?";
  for (const auto& f : copiedFields()) {
    columns += ", " + f;
    marks += ", ?";
  }
  for (const nlohmann::json& entry : list) {
    if (!entry.is_object()) continue;
    nlohmann::json params = nlohmann::json::array();
    params.push_back(asId(entry.value("id", nlohmann::json())));
    for (const auto& f : copiedFields()) {
      const nlohmann::json& v = entry.value(f, nlohmann::json());
      // Text and null are bound as they are; other values are stored as their JSON text, so a
      // width of 64 becomes "64".
      params.push_back(v.is_null() || v.is_string() ? v : nlohmann::json(v.dump()));
    }
    stmts.emplace_back("INSERT INTO ads (" + columns + ") VALUES (" + marks + ")", params);
  }
  // Sent while the old pictures are still in the store, so listeners hear of the change before the
  // textures go.
  dispatchEventWith(ADS_RELOAD_START);
  dropPictures(list);
  app.db().transaction(std::move(stmts), lifetime.wrap([this] { reloadAds(); }),
                       lifetime.wrap([this](const std::string& message) {
                         app.log("AdsModel: the promotion list was not replaced: " + message,
                                 fw::LogLevel::Warning);
                       }));
}

}  // namespace vedra
