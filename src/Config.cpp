/*
 * Fills the configuration object with its defaults, changes them by name, and derives screen
 * scales, platform name and page addresses from the result. A JSON file passes from loadFile to
 * applyOverrides and then key by key through set, while the environment goes straight to the same
 * table of setters. Whichever source is applied last wins, so the order of the calls decides the
 * precedence, and a reset discards both.
 */
#include "Config.h"

#include <cmath>
#include <cstdlib>
#include <functional>

#include <nlohmann/json.hpp>

#include "framework/core/Files.h"
#include "framework/core/Log.h"
#include "tools/story/DefaultKey.h"

namespace vedra {
namespace {

// The setter takes the Config as an argument, so one shared table serves whichever object is being
// filled. It also does the conversion from text to the member's type.
struct Field {
  std::function<void(Config&, const std::string&)> set;
};

// Text that doesn't begin with a number gives 0 and trailing characters are dropped: "2x" gives 2,
// "on" gives 0.
int toInt(const std::string& v) {
  return std::atoi(v.c_str());
}

// Every overridable value by its name; the config file and the environment use these names.
const std::map<std::string, Field>& fields() {
  // Built once, on the first call, and only read afterwards.
  static const std::map<std::string, Field> table = [] {
    std::map<std::string, Field> t;
#define VEDRA_TEXT(name) t[#name] = {[](Config& c, const std::string& v) { c.name = v; }};
    VEDRA_TEXT(APP_VERSION)
    VEDRA_TEXT(ENV)
    VEDRA_TEXT(DB_ENV)
    VEDRA_TEXT(URL_LIVE)
    VEDRA_TEXT(URL_DEV)
    VEDRA_TEXT(API_PATH)
    VEDRA_TEXT(DB_PROD)
    VEDRA_TEXT(DB_DEBUG)
    VEDRA_TEXT(DB_PASS)
    VEDRA_TEXT(FB_ID)
    VEDRA_TEXT(ADJUST_TOKEN_IOS)
    VEDRA_TEXT(ADJUST_TOKEN_ANDROID)
    VEDRA_TEXT(GCM_SENDER_ID)
    VEDRA_TEXT(ADMOB_PUBLISHER_ID)
    VEDRA_TEXT(ADMOB_ANDROID_APP_ID)
    VEDRA_TEXT(ADMOB_IOS_APP_ID)
    VEDRA_TEXT(ADMOB_ANDROID_ADUNIT_ID)
    VEDRA_TEXT(ADMOB_IOS_ADUNIT_ID)
    VEDRA_TEXT(WEB_PAGE_DE)
    VEDRA_TEXT(WEB_PAGE_EN)
    VEDRA_TEXT(CONTACT_PAGE)
    VEDRA_TEXT(STORE_IOS)
    VEDRA_TEXT(STORE_ANDROID)
    VEDRA_TEXT(OTHER_GAME_IOS)
    VEDRA_TEXT(OTHER_GAME_ANDROID)
    VEDRA_TEXT(OTHER_GAME_PAGE_DE)
    VEDRA_TEXT(OTHER_GAME_PAGE_EN)
    VEDRA_TEXT(CA_FILE)
    VEDRA_TEXT(UPDATE_PUBLIC_KEY)
#undef VEDRA_TEXT
    t["DEBUG"] = {[](Config& c, const std::string& v) { c.DEBUG = toInt(v); }};
    t["WAITING_MULTIPLIER"] = {
        [](Config& c, const std::string& v) { c.WAITING_MULTIPLIER = std::atof(v.c_str()); }};
    // Only the exact texts "1" and "true" switch this on; "TRUE" or "yes" switch it off. A JSON
    // true also works, because applyOverrides turns it into the text "true".
    t["ALLOW_HTTP"] = {
        [](Config& c, const std::string& v) { c.ALLOW_HTTP = v == "1" || v == "true"; }};
    return t;
  }();
  return table;
}

bool contains(const std::string& haystack, const char* needle) {
  return haystack.find(needle) != std::string::npos;
}

}  // namespace

Config& Config::getInstance() {
  static Config instance;
  return instance;
}

// The values set in reset replace the initialisers in the class, so a default has to be changed
// there to take effect.
Config::Config() {
  reset();
}

// The platform texts osString, manufacturer and systemLanguage are left as they are. A new
// overridable member needs a line here, or an old override would survive the reset.
void Config::reset() {
  Config& c = *this;
  c.resizeType.clear();
  c.stageWidth = 640;
  c.stageHeight = 960;
  c.stageScaleX = c.stageScaleY = 1;
  c.APP_VERSION = "1.1.21";
  c.ENV = "prod";
  c.DB_ENV = "prod";
  c.DEBUG = 0;
  c.URL_LIVE = "https://api.vedra-game.example/";
  c.URL_DEV = "https://dev.vedra-game.example/";
  c.API_PATH = "/";
  c.DB_PROD = "TorviaDB.db";
  c.DB_DEBUG = "TorviaDBDebug.db";
  c.DB_PASS = DEFAULT_DB_PASS;
  c.WAITING_MULTIPLIER = 0;
  c.FB_ID = "000000000000000";
  c.ADJUST_TOKEN_IOS = "vedraios0000";
  c.ADJUST_TOKEN_ANDROID = "vedraandr000";
  c.GCM_SENDER_ID = "000000000000";
  c.ADMOB_PUBLISHER_ID = "pub-0000000000000000";
  c.ADMOB_ANDROID_APP_ID = "ca-app-pub-0000000000000000~0000000000";
  c.ADMOB_IOS_APP_ID = "ca-app-pub-0000000000000000~0000000001";
  c.ADMOB_ANDROID_ADUNIT_ID = "ca-app-pub-0000000000000000/0000000000";
  c.ADMOB_IOS_ADUNIT_ID = "ca-app-pub-0000000000000000/0000000001";
  c.WEB_PAGE_DE = "https://www.vedra-game.example/de/";
  c.WEB_PAGE_EN = "https://www.vedra-game.example/en/";
  c.CONTACT_PAGE.clear();
  c.STORE_IOS = "https://apps.apple.com/app/id0000000000";
  c.STORE_ANDROID = "https://play.google.com/store/apps/details?id=example.vedra";
  c.OTHER_GAME_IOS = "https://apps.apple.com/app/id0000000001";
  c.OTHER_GAME_ANDROID = "https://play.google.com/store/apps/details?id=example.other";
  c.OTHER_GAME_PAGE_DE = "https://www.other-game.example/de/";
  c.OTHER_GAME_PAGE_EN = "https://www.other-game.example/en/";
  c.CA_FILE.clear();
  c.UPDATE_PUBLIC_KEY.clear();
  c.ALLOW_HTTP = false;
}

// Each axis is scaled on its own against the 640 x 1136 design: a stage of 1280 x 1136 gives
// scales of 2 and 1.
void Config::onResize(double width, double height, bool displayExists) {
  if (width < 1) width = 1;  // a zero-sized window must not give zero scales
  if (height < 1) height = 1;
  stageWidth = width;
  stageHeight = height;
  // The resize type and both scales keep their earlier values here, so a later call with a display
  // is needed to work them out.
  if (!displayExists) return;
  resizeType = RESIZE_DYNAMIC;
  stageScaleX = stageWidth / defaultWidth;
  stageScaleY = stageHeight / defaultHeight;
}

// Android is tested first because its system strings can also contain "Linux", which would make a
// phone a desktop. The match is case-sensitive, and text that fits nothing, even empty text, ends
// as "android".
std::string Config::os() const {
  // Linux desktops count as desktops too: the rule for phones would otherwise call them
  // "android" and switch on phone services that a desktop does not have.
  if (contains(osString, "Android")) return "android";
  if (contains(osString, "Windows") || contains(osString, "Mac") || contains(osString, "Linux")) {
    return "win";
  }
  if (contains(osString, "iPhone") || contains(osString, "iPad")) return "ios";
  return "android";
}

// A configured CONTACT_PAGE wins for both languages. Otherwise the page name is joined to the site
// with exactly one added slash if none is there: "site/de" becomes "site/de/kontakt.php". An empty
// site gets no slash and yields the bare page name.
std::string Config::contactPage(bool german) const {
  if (!CONTACT_PAGE.empty()) return CONTACT_PAGE;
  std::string site = german ? WEB_PAGE_DE : WEB_PAGE_EN;
  if (!site.empty() && site.back() != '/') site += '/';
  return site + (german ? "kontakt.php" : "contact.php");
}

// Desktops get an empty id, since os() returns "win" for them.
std::string Config::admobAppId() const {
  std::string o = os();
  if (o == "android") return ADMOB_ANDROID_APP_ID;
  if (o == "ios") return ADMOB_IOS_APP_ID;
  return "";
}

std::string Config::admobAdunitId() const {
  std::string o = os();
  if (o == "android") return ADMOB_ANDROID_ADUNIT_ID;
  if (o == "ios") return ADMOB_IOS_ADUNIT_ID;
  return "";
}

// Works on UTF-8 bytes, and only a space starts a new word. "über uns" becomes "Über Uns": the
// bytes C3 BC turn into C3 9C, so the length never changes.
std::string Config::capitaliseWords(const std::string& text) {
  std::string out = text;
  bool atStart = true;
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] == ' ') {
      atStart = true;
      continue;
    }
    if (atStart) {
      // Where char is signed, the byte C3 would be negative and never equal 0xC3, hence the
      // unsigned copy.
      unsigned char c = static_cast<unsigned char>(out[i]);
      if (c >= 'a' && c <= 'z') {
        out[i] = static_cast<char>(c - 'a' + 'A');
      } else if (c == 0xC3 && i + 1 < out.size()) {
        // The small letters à .. þ (ä ö ü, é, ñ ...; not ÷) are C3 A0 .. C3 BE in UTF-8 and
        // their capitals lie 0x20 below them.
        unsigned char n = static_cast<unsigned char>(out[i + 1]);
        if (n >= 0xA0 && n <= 0xBE && n != 0xB7) out[i + 1] = static_cast<char>(n - 0x20);
      }
      // Cleared after the first byte whatever it was, so "1st" stays unchanged and the second byte
      // of a letter isn't taken for a new start.
      atStart = false;
    }
  }
  return out;
}

// Rounds up to whole days: 1 ms ahead gives 1, 36 hours ahead gives 2, 36 hours ago gives -1.
// Dividing as doubles keeps the fraction that the rounding needs.
int64_t Config::getNumberOfDay(int64_t dateMs, int64_t nowMs) {
  double days = static_cast<double>(dateMs - nowMs) / 86'400'000.0;
  return static_cast<int64_t>(std::ceil(days));
}

// An unknown name changes nothing and returns false. The error pointer may be null, and it is left
// untouched on success.
bool Config::set(const std::string& name, const std::string& value, std::string* error) {
  auto it = fields().find(name);
  if (it == fields().end()) {
    if (error) *error = "unknown configuration value " + name;
    return false;
  }
  it->second.set(*this, value);
  return true;
}

bool Config::applyOverrides(const std::string& text, std::string* error) {
  // The last argument turns exceptions off, so malformed text comes back as a discarded value,
  // which the next check catches.
  nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    if (error) *error = "the configuration is not a JSON object";
    return false;
  }
  // One unknown name doesn't stop the rest: the known values are still applied, the result is
  // false, and error holds the last problem met.
  bool ok = true;
  for (auto& [name, value] : doc.items()) {
    // Strings are taken without their quotes; other values go in as their JSON text, so 2 and "2"
    // have the same effect.
    std::string v = value.is_string() ? value.get<std::string>() : value.dump();
    std::string problem;
    if (!set(name, v, &problem)) {
      fw::Log::warn(problem);
      if (error) *error = problem;
      ok = false;
    }
  }
  return ok;
}

bool Config::loadFile(const std::string& path, std::string* error) {
  auto text = fw::files::readText(path, error);
  if (!text) return false;
  return applyOverrides(*text, error);
}

// Walks the table, not the environment, so a misspelt variable goes unreported. A variable that is
// set but empty still counts: it clears a text and gives 0 or false for the other types.
void Config::applyEnvironment() {
  for (const auto& [name, field] : fields()) {
    if (const char* v = std::getenv(("VEDRA_" + name).c_str())) field.set(*this, v);
  }
}

}  // namespace vedra
