/*
 * Brings the local database up to the newest version one step at a time. The constructor reads the
 * stored version and starts applyPatch, which sends the statements of the next step and the new
 * version number as one transaction. Its success leads through finishPatch back to applyPatch; its
 * failure leads to abandon. Every ending passes through finish, which hands control back to the
 * caller's callback, so start-up continues even when a patch fails.
 */
#include "DBPatcher.h"

#include <cmath>

#include "model/ModelHost.h"
#include "model/SettingsModel.h"
#include "utils/connection/local/DBConnection.h"
#include "utils/connection/local/Schema.h"

namespace vedra {
namespace {

// The values are bound, not pasted into the SQL, so quotes in a text need no escaping. A "%s" is
// stored as it stands.
DBSql text(int64_t id, const char* identifier, const char* language, const char* text) {
  return {"INSERT INTO texts (id, identifier, language, text) VALUES (?, ?, ?, ?)",
          DBParams::array({id, identifier, language, text})};
}

// Binding goes by position, so the thirteen values must keep the order of the column list. The one
// title fills both title_de and title_en.
DBSql ad(const char* title, const DBPatcher::SeedAd& seed, const char* imageName,
         const char* bannerName, int64_t dbId, const char* descriptionDe,
         const char* descriptionEn) {
  return {
      "INSERT INTO ads (title_de, image_path, link_ios, link_android, image_name, title_en, "
      "image_width, image_height, db_id, banner_path, banner_name, description_de, "
      "description_en) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      DBParams::array({title, seed.imagePath, seed.linkIos, seed.linkAndroid, imageName, title, "0",
                       "0", dbId, seed.bannerPath, bannerName, descriptionDe, descriptionEn})};
}

// The order matters: the ads table has to exist before the two ads are inserted. Adding a column
// that is already there fails, so this step can't be run twice on one database.
std::vector<DBSql> patch2(const DBPatcher::Options& options) {
  const schema::Table* ads = schema::findTable("ads");
  // An empty list makes applyPatch stop without raising the version.
  if (!ads) return {};
  // The table comes from the current schema definition, whereas settings is extended column by
  // column. Rows already in settings take the defaults, for example 60 for reward_fbshare.
  return {
      schema::createStatement(*ads),
      "ALTER TABLE settings ADD COLUMN fbshare_rewarded INTEGER DEFAULT 0",
      "ALTER TABLE settings ADD COLUMN storelink_rewarded INTEGER DEFAULT 0",
      "ALTER TABLE settings ADD COLUMN reward_fbshare INTEGER DEFAULT 60",
      "ALTER TABLE settings ADD COLUMN reward_storelink INTEGER DEFAULT 0",
      ad("ZANDROK", options.partner, "icon_partner", "zandrok", 4, "Mehr Spaß gemeinsam!",
         "More fun together!"),
      ad("HELP VEDRA", options.promo, "icon_promo", "helpvedra", 3, "Ein interaktiver Thriller",
         "An interactive thriller"),
      {"UPDATE texts SET text = ? WHERE id = ?",
       DBParams::array({"Du möchtest nicht länger warten und wissen wie es weiter geht? Mit "
                        "Skipcoins kannst du Wartezeiten überspringen!",
                        6893})},
      {"UPDATE texts SET text = ? WHERE id = ?",
       DBParams::array({"You don't want to wait any longer and want to go on with the story? "
                        "With Skipcoins you can skip waiting times!",
                        6894})},
      text(7355, "fb_share_title", "de", "FACEBOOK"),
      text(7356, "fb_share_title", "en", "FACEBOOK"),
      text(7385, "currencyshop_vote_desc", "de", "Unterstütze uns mit einer positiven Bewertung"),
      text(7386, "currencyshop_vote_desc", "en", "Support us with a positive rating"),
      text(7399, "also_interesting", "de", "Auch interessant:"),
      text(7400, "also_interesting", "en", "Also interesting:"),
      text(7407, "fb_share_desc", "de", "TEILE DIE APP FÜR %s SKIPCOINS!"),
      text(7408, "fb_share_desc", "en", "SHARE THE APP FOR %s SKIPCOINS!"),
      text(7409, "Skipcoins!", "de", "Skipcoins!"),
      text(7410, "Skipcoins!", "en", "Skipcoins!"),
      text(7411, "Du hast zurzeit noch", "de", "Du hast zurzeit noch"),
      text(7412, "Du hast zurzeit noch", "en", "You currently have"),
  };
}

// The ids go on after 7412, the last one used by patch2, so the two steps don't overlap.
std::vector<DBSql> patch3() {
  return {
      text(7413, "vedra_title", "de", "HELP VEDRA"),
      text(7414, "vedra_title", "en", "HELP VEDRA"),
      text(7416, "vedra_desc", "de", "EIN INTERAKTIVER THRILLER"),
      text(7415, "vedra_desc", "en", "AN INTERACTIVE THRILLER"),
      text(7417, "suggestion", "de", "UNSERE EMPFEHLUNG:"),
      text(7418, "suggestion", "en", "OUR SUGGESTION:"),
  };
}

std::vector<DBSql> patch4() {
  // No id is given here, unlike in the earlier patches, so the database has to assign one.
  const char* insert =
      "INSERT INTO texts (identifier, language, text, modified) "
      "VALUES (?, ?, ?, CURRENT_TIMESTAMP)";
  return {
      {insert, DBParams::array({"Unsere Apps (Ads)", "de", "Unsere Apps (Ads)"})},
      {insert, DBParams::array({"Unsere Apps (Ads)", "en", "Our Apps (Ads)"})},
  };
}

}  // namespace

// The number is the version to be reached, not the one to start from: 3 gives the statements that
// lead from 2 to 3. A further patch needs its own case here, since an empty list ends the
// patching.
std::vector<DBSql> DBPatcher::patchStatements(int version, const Options& options) {
  switch (version) {
    case 2:
      return patch2(options);
    case 3:
      return patch3();
    case 4:
      return patch4();
    default:
      return {};
  }
}

// The callback can run before this constructor returns, for instance when the database is already
// up to date, so it must not count on the caller holding the finished object yet.
DBPatcher::DBPatcher(ModelHost& app, Options options, std::function<void()> cb)
    : app_(app), options_(std::move(options)), _callback(std::move(cb)) {
  SettingsModel* settings = app_.settingsModel();
  if (!settings) {
    abandon("no settings model");
    return;
  }
  double version = SettingsModel::toNumber(settings->getSetting("version"));
  // A value that isn't a finite number can't be converted to int, so it counts as 0. For 0 the
  // next step would be 1, which has no statements, and the database stays as it is.
  _current_version = std::isfinite(version) ? static_cast<int>(version) : 0;
  if (_current_version == _newest_version) {
    finish();
    return;
  }
  applyPatch();
}

void DBPatcher::finish() {
  // The callback is moved out and the member cleared before the call, so a second finish does
  // nothing. Clearing it explicitly is needed because a moved-from std::function has no guaranteed
  // state.
  if (auto cb = std::move(_callback)) {
    _callback = nullptr;
    cb();
  }
}

// Logs the failure and still runs the callback, as the caller would otherwise wait for ever.
void DBPatcher::abandon(const std::string& why) {
  app_.log(
      "DBPatcher: " + why + "; start-up goes on at version " + std::to_string(_current_version),
      fw::LogLevel::Error);
  finish();
}

// Called once for each step and once more at the end. With 4 as the newest version, a database at
// 2 gets patch 3, then patch 4, and the third call reloads the settings and finishes.
void DBPatcher::applyPatch() {
  SettingsModel* settings = app_.settingsModel();
  if (_current_version == _newest_version) {
    // Queued before the models' reads, so they see the patched row.
    if (settings) settings->reloadSettings();
    finish();
    return;
  }
  _next_version = _current_version + 1;
  std::vector<DBSql> stmts = patchStatements(_next_version, options_);
  if (stmts.empty()) {
    // Version 0, never set, or beyond this release (content updates): left as it is.
    finish();
    return;
  }
  app_.log("DBPatcher: applying patch " + std::to_string(_next_version), fw::LogLevel::Info);
  // The version goes in with the patch: a stop between the two would make the patch collide
  // with itself on every later start.
  stmts.emplace_back("UPDATE settings SET version = ?", DBParams::array({_next_version}));
  // The next step starts only from the success callback, so patches never overlap and each one
  // builds on its predecessor.
  app_.db().transaction(std::move(stmts), lifetime_.wrap([this] { finishPatch(); }),
                        lifetime_.wrap([this](const std::string& message) {
                          // The current version hasn't been raised at this point, so if patch 4
                          // fails after patch 3, the log says that start-up goes on at version 3.
                          abandon("patch " + std::to_string(_next_version) +
                                  " failed and was rolled back (" + message + ")");
                        }));
}

// The transaction has already written the new number to the settings row; the counter and the
// cached setting are brought into line with it here, before applyPatch picks the next step from
// the counter.
void DBPatcher::finishPatch() {
  ++_current_version;
  if (SettingsModel* settings = app_.settingsModel())
    settings->setCached("version", _current_version);
  applyPatch();
}

}  // namespace vedra
