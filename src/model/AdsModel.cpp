#include "model/AdsModel.h"

#include <algorithm>
#include <set>

#include "utils/connection/external/Network.h"
#include "utils/connection/local/DBConnection.h"

namespace vedra {
namespace {

// The answer's fields that become columns of the same name (db_id comes from `id`).
const std::vector<std::string>& copiedFields() {
  static const std::vector<std::string> fields = {"title_de",       "title_en",    "description_de",
                                                  "description_en", "image_path",  "image_name",
                                                  "banner_path",    "banner_name", "image_width",
                                                  "image_height",   "link_ios",    "link_android"};
  return fields;
}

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

}  // namespace

AdsModel::AdsModel(ModelHost& host) : MainModel(host) {
  load(true);
  fetchTimer_ = app.loop().setTimeout(FIRST_FETCH_DELAY, lifetime.wrap([this] { fetch(); }));
}

AdsModel::~AdsModel() {
  app.loop().cancel(fetchTimer_);
}

void AdsModel::load(bool announceInit) {
  app.db().query("SELECT * FROM ads ORDER BY id",
                 lifetime.wrap([this, announceInit](std::optional<DBRows> rows) {
                   if (rows) {
                     ads_ = std::move(*rows);
                   } else {
                     app.log("AdsModel: the promotion list cannot be read", fw::LogLevel::Warning);
                   }
                   dispatchEventWith(announceInit ? INIT : ADS_RELOAD_FINISH);
                 }));
}

void AdsModel::reloadAds() {
  load(false);
}

std::vector<DBRow> AdsModel::getCurrentAds(int limit) const {
  if (limit <= 0 || static_cast<size_t>(limit) > ads_.size()) return ads_;
  return std::vector<DBRow>(ads_.begin(), ads_.begin() + limit);
}

bool AdsModel::findAdById(int64_t serverId) const {
  return std::any_of(ads_.begin(), ads_.end(), [serverId](const DBRow& row) {
    return row.contains("db_id") && asId(row["db_id"]) == serverId;
  });
}

void AdsModel::fetch() {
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
  bool unknown = std::any_of(list.begin(), list.end(), [this](const nlohmann::json& entry) {
    return !entry.is_object() || !findAdById(asId(entry.value("id", nlohmann::json())));
  });
  if (!unknown) return;
  std::vector<DBSql> stmts;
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
      params.push_back(v.is_null() || v.is_string() ? v : nlohmann::json(v.dump()));
    }
    stmts.emplace_back("INSERT INTO ads (" + columns + ") VALUES (" + marks + ")", params);
  }
  dispatchEventWith(ADS_RELOAD_START);
  app.db().transaction(std::move(stmts), lifetime.wrap([this] { reloadAds(); }),
                       lifetime.wrap([this](const std::string& message) {
                         app.log("AdsModel: the promotion list was not replaced: " + message,
                                 fw::LogLevel::Warning);
                       }));
}

}  // namespace vedra
