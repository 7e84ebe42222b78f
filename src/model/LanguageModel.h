#pragma once
// The texts of the current language, looked up by identifier when they are shown. UI thread
// only.
#include <optional>
#include <string>
#include <unordered_map>

#include "model/MainModel.h"
#include "utils/connection/local/DBTypes.h"

namespace vedra {

class LanguageModel : public MainModel {
 public:
  // Queues the read of every text in the settings row's language; INIT follows.
  explicit LanguageModel(ModelHost& host);

  // Builds the texts afresh; where an identifier occurs twice the later row wins. A failed read
  // is logged and still reported with INIT: the game then shows identifiers, which for the
  // German-word identifiers is still readable.
  void init(std::optional<DBRows> rows);
  // Reads the texts again (after a content update); INIT is dispatched again.
  void reloadEntries();

  // The text to show for key: the identifier itself when there is no text for it; otherwise
  // the text with the input variables filled in and every "\n" (backslash, n) made a line
  // break. Never fails.
  std::string getLang(const std::string& key) const;

  size_t size() const { return _translations.size(); }

 private:
  std::unordered_map<std::string, std::string> _translations;
};

}  // namespace vedra
