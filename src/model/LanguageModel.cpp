/*
 * Loads the texts of the language named in the settings row into a map and turns an identifier
 * into the string to display. The constructor queues the query; its callback refills the map and
 * dispatches INIT, and until then a lookup returns its key. Input variables are filled in at each
 * lookup, so the map keeps the raw texts with their placeholders.
 */
#include "model/LanguageModel.h"

#include "utils/connection/local/DBConnection.h"

namespace vedra {
namespace {

// dump() would put quotes around a string, so strings are taken as they are; a number 12 becomes
// "12".
std::string asText(const DBValue& value) {
  return value.is_string() ? value.get<std::string>() : value.dump();
}

}  // namespace

LanguageModel::LanguageModel(ModelHost& host) : MainModel(host) {
  reloadEntries();
}

void LanguageModel::reloadEntries() {
  // Ordered by id so that "the later row wins" means the same on every start.
  app.db().query(
      "SELECT texts.identifier AS identifier, texts.text AS text FROM texts "
      "INNER JOIN settings ON texts.language = settings.language ORDER BY texts.id",
      lifetime.wrap([this](std::optional<DBRows> rows) { init(std::move(rows)); }));
}

void LanguageModel::init(std::optional<DBRows> rows) {
  if (!rows) {
    app.log("LanguageModel: the texts cannot be read; identifiers are shown instead",
            fw::LogLevel::Error);
  } else {
    _translations.clear();
    for (const DBRow& row : *rows) {
      auto identifier = row.find("identifier");
      auto text = row.find("text");
      if (identifier == row.end() || identifier->is_null()) continue;
      if (text == row.end() || text->is_null()) {
        _translations.erase(asText(*identifier));  // a NULL text shows the identifier
      } else {
        _translations[asText(*identifier)] = asText(*text);
      }
    }
  }
  dispatchEventWith(INIT);
}

std::string LanguageModel::getLang(const std::string& key) const {
  auto it = _translations.find(key);
  if (it == _translations.end()) return key;
  std::string text = it->second;
  if (text.find('%') != std::string::npos) text = app.insertInputVariables(text);
  std::string shown;
  shown.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // The test of i + 1 keeps a lone backslash at the end of the text as it is.
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      shown += '\n';
      ++i;
    } else {
      shown += text[i];
    }
  }
  return shown;
}

}  // namespace vedra
