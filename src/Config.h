#pragma once
// The one configuration object: build constants, file names, service identifiers, addresses and
// the database key, plus the screen geometry every view lays itself out with. Defaults can be
// overridden by a JSON config file and by VEDRA_<NAME> environment variables (README lists them).
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace fw {
class Clock;
}

namespace vedra {

class Config {
 public:
  static Config& getInstance();

  // Build constants.
  static constexpr const char* RESIZE_STATIC = "resizeStatic";
  static constexpr const char* RESIZE_DYNAMIC = "resizeDynamic";
  static constexpr int VERSION = 4;  // newest layout of the local database
  static constexpr double defaultWidth = 640;
  static constexpr double defaultHeight = 1136;

  // Screen geometry (device pixels); the scales map design units onto the stage.
  std::string resizeType;
  double stageWidth = 640;
  double stageHeight = 960;
  double stageScaleX = 1;
  double stageScaleY = 1;
  // Screen fitting on a stage resize; before the display exists only the size is taken.
  void onResize(double width, double height, bool displayExists = true);

  // Overridable values.
  std::string APP_VERSION = "1.1.21";
  std::string ENV = "prod";
  std::string DB_ENV = "prod";
  int DEBUG = 0;
  std::string URL_LIVE;
  std::string URL_DEV;
  std::string API_PATH = "/";
  std::string DB_PROD = "TorviaDB.db";
  std::string DB_DEBUG = "TorviaDBDebug.db";
  std::string DB_PASS;
  double WAITING_MULTIPLIER = 0;
  std::string FB_ID;
  std::string ADJUST_TOKEN_IOS;
  std::string ADJUST_TOKEN_ANDROID;
  std::string GCM_SENDER_ID;
  std::string ADMOB_PUBLISHER_ID;
  std::string ADMOB_ANDROID_APP_ID;
  std::string ADMOB_IOS_APP_ID;
  std::string ADMOB_ANDROID_ADUNIT_ID;
  std::string ADMOB_IOS_ADUNIT_ID;
  // Web and store pages.
  std::string WEB_PAGE_DE;
  std::string WEB_PAGE_EN;
  std::string CONTACT_PAGE;  // empty: the contact page of the site in the player's language
  std::string STORE_IOS;
  std::string STORE_ANDROID;
  std::string OTHER_GAME_IOS;
  std::string OTHER_GAME_ANDROID;
  std::string OTHER_GAME_PAGE_DE;  // the maker's other game on the web
  std::string OTHER_GAME_PAGE_EN;
  // TLS: an extra CA bundle (development servers with their own certificate) and whether plain
  // http is allowed (loopback development only).
  std::string CA_FILE;
  bool ALLOW_HTTP = false;
  // Base64 of the Ed25519 key that signs content updates; empty: updates are not signed.
  std::string UPDATE_PUBLIC_KEY;

  // Platform description; the desktop build fills these from SDL, tests set them.
  std::string osString = "Linux";
  std::string manufacturer = "PC";
  std::string systemLanguage = "en";

  std::string os() const;
  std::string device_string() const { return manufacturer + " ; " + osString; }
  std::string device_lang() const { return systemLanguage; }
  const std::string& url() const { return URL_LIVE; }
  const std::string& fb_id() const { return FB_ID; }
  std::string admobAppId() const;
  std::string admobAdunitId() const;
  bool isDesktop() const { return os() == "win"; }
  // The app's contact page: "kontakt.php" of the German site, "contact.php" of the English one.
  std::string contactPage(bool german) const;

  static std::string capitaliseWords(const std::string& text);
  static int64_t getNumberOfDay(int64_t dateMs, int64_t nowMs);

  // Applies a JSON object of overrides ({"URL_LIVE": "...", ...}); unknown names are reported.
  bool applyOverrides(const std::string& json, std::string* error = nullptr);
  bool loadFile(const std::string& path, std::string* error = nullptr);
  // VEDRA_URL_LIVE, VEDRA_DB_PASS, ... from the environment.
  void applyEnvironment();
  // Back to the built-in defaults (tests).
  void reset();

 private:
  Config();
  bool set(const std::string& name, const std::string& value, std::string* error);
};

}  // namespace vedra
