/*
 * Reports this installation to the server and stores the game values that come back as settings.
 * deviceSaveStart gathers the report and startUpdate sends it; the answer arrives in
 * deviceSaveFinish, which applies the values or sets a retry that leads back to deviceSaveStart.
 * Starting a report and scheduling a retry both cancel the timer in retry_, so no more than one
 * retry is pending. Events leave through startUpdate too, but without a callback.
 */
#include "model/DeviceReport.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <utility>

#include "Config.h"
#include "framework/core/Codecs.h"
#include "framework/core/Log.h"
#include "utils/connection/external/NetworkAnswer.h"

namespace vedra {
namespace {

// The game values of the answer, stored in this order, each only when the answer holds it.
constexpr const char* GAME_VALUES[] = {"skipcosts_multiplier", "skipcosts_max", "reward_fbshare",
                                       "reward_storelink"};

// Text is returned without the quotes that dump would put around it; a number such as 12 becomes
// "12".
std::string asText(const nlohmann::json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return "";
  return value.dump();
}

// Both 0 and highest can be drawn. The engine is seeded once per thread and then kept.
int64_t drawUpTo(int64_t highest) {
  thread_local std::mt19937_64 engine{std::random_device{}()};
  return std::uniform_int_distribution<int64_t>(0, highest)(engine);
}

}  // namespace

DeviceReport::DeviceReport(fw::EventLoop& loop, Host& host, Network* con, const Config& conf)
    : loop_(loop), host_(host), con_(con), conf_(conf) {}

DeviceReport::~DeviceReport() {
  if (retry_) loop_.cancel(retry_);
}

std::string DeviceReport::makeInstallationId(int64_t nowMs, int64_t random) {
  std::string digits = std::to_string(nowMs) + std::to_string(random);
  // The loop below takes digits in pairs, so the count must be even. For nowMs 123 and random 45
  // the digits "12345" become "012345", and the hash is taken over the three bytes 0x01, 0x23,
  // 0x45.
  if (digits.size() % 2) digits.insert(digits.begin(), '0');
  std::string bytes;
  for (size_t i = 0; i < digits.size(); i += 2) {
    // Decimal digits are hexadecimal digits of the same value.
    bytes.push_back(static_cast<char>((digits[i] - '0') * 16 + (digits[i + 1] - '0')));
  }
  return fw::codecs::md5Hex(bytes).substr(0, 10);
}

// The length is that of the text form, so a stored number 7 is replaced as well, while 42 is kept
// as "42".
bool DeviceReport::needsNewId(const nlohmann::json& appId) {
  if (appId.is_null()) return true;
  std::string text = asText(appId);
  return text.size() <= 1 || text == "null";
}

std::optional<int64_t> DeviceReport::wholeNumber(const nlohmann::json& value) {
  if (value.is_number_integer()) {
    // An unsigned value above INT64_MAX does not fit the signed result and would come out as
    // another number.
    if (value.is_number_unsigned() && value.get<uint64_t>() > INT64_MAX) return std::nullopt;
    return value.get<int64_t>();
  }
  if (value.is_number_float()) {
    double number = value.get<double>();
    // Up to 9e15 a double holds every whole number exactly. 3.0 gives 3, while 3.5, infinity and
    // NaN give nothing.
    if (std::trunc(number) != number || std::fabs(number) > 9e15) return std::nullopt;
    return static_cast<int64_t>(number);
  }
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    int64_t number = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The whole text must be used up: "12" and "-5" are taken, while "12 ", "+12", "1e3" and a
    // number too large for 64 bits are not.
    if (error == std::errc() && end == text.data() + text.size() && !text.empty()) return number;
  }
  return std::nullopt;
}

std::string DeviceReport::installationId() {
  nlohmann::json stored = host_.getSetting("app_id");
  if (!needsNewId(stored)) return asText(stored);
  std::string id = makeInstallationId(loop_.clock().epochMs(), drawUpTo(100000));
  // A missing or unusable id is what marks a first start. Once the new id is stored, later calls
  // return above and leave the flag alone.
  host_.setFirstStart(true);
  host_.setSetting("app_id", id);
  fw::Log::info("DeviceReport: new installation id made");
  return id;
}

void DeviceReport::deviceSaveStart() {
  // A report going out now makes a retry still pending pointless.
  if (retry_) loop_.cancel(retry_);
  retry_ = 0;
  host_.setLatestAppStart(loop_.clock().epochMs());
  nlohmann::json report = {{"app_id", installationId()},
                           {"os", conf_.os()},
                           {"language", conf_.device_lang()},
                           {"device_string", conf_.device_string()},
                           {"push_id", asText(host_.getSetting("push_id"))}};
  startUpdate(lifetime_.wrap([this](const nlohmann::json& answer) { deviceSaveFinish(answer); }),
              std::move(report));
}

void DeviceReport::savePushId(const std::string& id) {
  // Must be stored first, since deviceSaveStart reads the token back from the settings.
  host_.setSetting("push_id", id);
  deviceSaveStart();
}

void DeviceReport::saveEvent(const nlohmann::json& payload) {
  startUpdate({}, payload, URL_EVENT_SAVE);
}

void DeviceReport::startUpdate(Network::Callback callback, std::optional<nlohmann::json> data,
                               const std::string& url, bool showLoader, bool showError) {
  const std::string path = url.empty() ? URL_DEVICEINFO_SAVE : url;
  // The callback does not run here, so without a server front no retry is scheduled either.
  if (!con_) {
    fw::Log::warn("DeviceReport: no server front, " + path + " not sent");
    return;
  }
  con_->sendRequest(path, std::move(data), std::move(callback), showLoader, showError);
}

void DeviceReport::deviceSaveFinish(const nlohmann::json& answer) {
  // A failure record is the one outcome that is tried again; a refusal is an answer from the
  // server and ends the matter until the next report.
  if (NetworkAnswer::isFailureRecord(answer)) {
    fw::Log::info(fw::str("DeviceReport: report failed (", answer["con_error"].dump(),
                          "), next try in ", RETRY_DELAY / 1000, " s"));
    scheduleRetry();
    return;
  }
  if (!answer.is_object()) return;
  auto success = answer.find("success");
  // false and 0 refuse; true, 1 or no success field at all let the values through.
  const bool refused =
      success != answer.end() && ((success->is_boolean() && !success->get<bool>()) ||
                                  (success->is_number() && success->get<double>() == 0));
  if (refused) {
    fw::Log::info("DeviceReport: the server refused the report");
    return;
  }
  applyGameValues(answer);
  host_.checkCurrencyShow();
}

void DeviceReport::applyGameValues(const nlohmann::json& answer) {
  for (const char* key : GAME_VALUES) {
    auto it = answer.find(key);
    // A missing or null value keeps the stored setting, and an unreadable one below does the same
    // without holding up the others.
    if (it == answer.end() || it->is_null()) continue;
    std::optional<int64_t> value = wholeNumber(*it);
    if (!value) {
      fw::Log::warn(fw::str("DeviceReport: ", key, " of the answer is not a whole number, kept"));
      continue;
    }
    host_.setSetting(key, *value);
  }
  auto start = answer.find("premium_currency_start");
  if (start == answer.end()) return;
  std::optional<int64_t> amount = wholeNumber(*start);
  if (!amount) {
    fw::Log::warn("DeviceReport: premium_currency_start of the answer is not a whole number");
    return;
  }
  nlohmann::json init = host_.getSetting("premium_currency_init");
  // Unreadable counts as granted: paying the start balance twice is the worse mistake.
  std::optional<int64_t> granted = init.is_null() ? 0 : wholeNumber(init);
  // An empty optional differs from 0, so an unreadable mark ends here just as a 1 does. With no
  // mark and an amount of 50, the mark becomes 1 and the balance 50; the next report finds the 1
  // and leaves the balance alone.
  if (granted != 0 || *amount <= 0) return;
  // The mark is set before the balance: if only the first is stored, the player misses the start
  // balance instead of getting it twice.
  host_.setSetting("premium_currency_init", 1);
  host_.setSetting("premium_currency", *amount);
}

void DeviceReport::scheduleRetry() {
  if (retry_) loop_.cancel(retry_);
  retry_ = loop_.setTimeout(RETRY_DELAY, lifetime_.wrap([this] {
    // The timer has fired, so its id is cleared before deviceSaveStart, which would otherwise
    // cancel a timer that is no longer pending.
    retry_ = 0;
    deviceSaveStart();
  }));
}

}  // namespace vedra
