#pragma once
// A player's progress as one file that moves the game to a new device: the played nodes (status,
// step number, due time, read flag, chat type), the story variables, the settings row, the
// achievements, the active chat type and the player's comfort options, keyed by the story's
// stable ids, as a versioned JSON document with a SHA-256 checksum.
//
// Reading takes one consistent picture through the database queue (its queries are queued back
// to back, so no write of the game falls between them). Writing checks the whole document
// against the database first (format, checksum, every id known), keeps a copy of the working
// file beside it, and then replaces the progress in one transaction: a refused or failed import
// changes nothing. Every value of the document reaches the database as a bound parameter; column
// names come from the game's own layout, never from the file.
//
// What stays with the device: the settings row's `version` (the content level of this file)
// and `push_id` (this device's push token). UI thread only, like the queue it works on.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vedra {

class DBConnection;

class ProgressTransfer {
 public:
  static constexpr int FORMAT = 1;                     // the document's layout; newer is refused
  static constexpr const char* GAME = "vedra";         // the document's `game`
  static constexpr size_t MAX_FILE_BYTES = 16u << 20;  // far above any story's progress
  static constexpr int MAX_DEPTH = 32;                 // of nesting; the format uses four
  static constexpr const char* FILE_NAME = "vedra-progress.json";  // the menu's export

  struct Result {
    bool ok = false;
    std::string message;     // why it was refused or failed; what was done when ok
    std::string backupFile;  // import: the copy of the working file taken before the change
  };
  using Done = std::function<void(const Result&)>;
  using Document = nlohmann::json;

  // The progress stored in db now, as a document (with its checksum). nowMs dates it.
  static void read(DBConnection& db, int64_t nowMs,
                   std::function<void(std::optional<Document>, const std::string& error)> done);
  // The document's text as written to a file (checksum included).
  static std::string serialise(const Document& document);
  // A document from a file's text when its format, game and checksum are right; nullopt and the
  // reason otherwise. Its content is checked against a database only by write.
  static std::optional<Document> parse(std::string_view text, std::string* error);

  // The document in the file at path (parse), or nullopt and why.
  static std::optional<Document> load(const std::string& path, std::string* error);

  // Replaces the progress in db by the document's. backupFile receives a copy of the working
  // file first (empty: none is taken). Refused with nothing changed when the document names a
  // node, variable, achievement or chat type db does not have, or holds a value of the wrong
  // kind.
  static void write(DBConnection& db, const Document& document, const std::string& backupFile,
                    Done done);

  // The two together with the file: the document written atomically to path.
  static void exportToFile(DBConnection& db, const std::string& path, int64_t nowMs, Done done);
  // The file at path read, checked and written; the backup goes beside the working file, named
  // after it with the time of the import.
  static void importFromFile(DBConnection& db, const std::string& path, int64_t nowMs, Done done);

  // "<working>.before-import-YYYYMMDD-HHMMSS" (UTC), with "-2", "-3", ... when taken already.
  static std::string backupPath(const std::string& workingFile, int64_t nowMs);

 private:
  static int nestingDepth(std::string_view text);
  static std::optional<std::string> readAtMost(const std::string& path, size_t limit,
                                               std::string* error);
};

}  // namespace vedra
