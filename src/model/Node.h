#pragma once
// One row of `nodes` in memory, with its payload parsed once. The row's columns are public
// members under their column names; the payload readers are tolerant, because content written
// by hand or sent by the server may give a number as text or leave a field out. UI thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "utils/connection/local/DBTypes.h"

namespace vedra {

class Node {
 public:
  // Statuses.
  static constexpr const char* CLOSED = "closed";
  static constexpr const char* OPEN = "open";
  static constexpr const char* WAITING = "waiting";
  static constexpr const char* FINISHED = "finished";
  static constexpr const char* CHOSEN = "chosen";

  // Types (the type decides what the walk and the chat controller do with a node).
  static constexpr const char* START = "start";
  static constexpr const char* TEXT = "text";
  static constexpr const char* TEXTUSER = "textuser";
  static constexpr const char* TEXTSTATUS = "textstatus";
  static constexpr const char* IMAGE = "image";
  static constexpr const char* DECISION = "decision";
  static constexpr const char* INPUT = "input";
  static constexpr const char* CONDITION = "condition";
  static constexpr const char* CHAPTEREND = "chapterend";
  static constexpr const char* BGSOUND = "bgsound";
  static constexpr const char* SOUND = "sound";
  static constexpr const char* SOUNDOFF = "soundoff";
  static constexpr const char* CHATTYPE = "chattype";
  static constexpr const char* DELAY = "delay";
  static constexpr const char* FADETEXT = "fadetext";
  static constexpr const char* PAYMENT = "payment";
  static constexpr const char* BGCHANGE = "bgchange";
  static constexpr const char* POPUP = "popup";
  static constexpr const char* GAMEOVER = "gameover";
  static constexpr const char* SOCIAL = "social";
  static constexpr const char* ANRUF = "anruf";
  static constexpr const char* SCHREIBMASCHINE = "schreibmaschine";
  static constexpr const char* PICTURESERIES = "pictureseries";
  static constexpr const char* FADE = "fade";
  static constexpr const char* NOTIFICATION = "notification";

  // The longest wait a payload may ask for; longer ones are held to it (and logged at load).
  static constexpr double MAX_DELAY_SECONDS = 365.0 * 24 * 3600;

  int64_t id = 0;
  int64_t chapter_id = 1;
  std::string type;
  std::string payload = "{}";  // as stored
  std::string status = CLOSED;
  int64_t sort = 0;         // step number at which the node became current
  int64_t date_start = -1;  // ms since the epoch from which the node is due; -1: not dated
  int64_t date_delay = -1;  // reserved
  int64_t read = 0;
  int64_t chat_type_id = 0;  // 0 while never current (NULL in the row)
  std::string modified;
  nlohmann::json nodePayload = nlohmann::json::object();  // `payload` parsed; {} when unusable

  // A node from a row of `nodes`. Problems of the row (a payload that is not a JSON object,
  // successors that are not ids, absurd delays) are described in *problems, one per line; the
  // node is still made, with what could be read.
  static std::shared_ptr<Node> fromRow(const DBRow& row, std::string* problems = nullptr);
  // Takes over every column the row has (a content update's newer version of the node).
  void assign(const DBRow& row, std::string* problems = nullptr);
  // The columns of the row without parsing the payload (parsePayload() does that, so a large
  // story can parse its payloads on several threads before any of its nodes is in use).
  void assignColumns(const DBRow& row);
  // Parses `payload` into nodePayload, describing what cannot be used in *problems. Touches
  // nothing but this node.
  void parsePayload(std::string* problems);
  // Sets one column from a value; false for a name that is no writable column.
  bool setColumn(const std::string& column, const nlohmann::json& value);
  // The writable columns (every column but `id`).
  static bool isColumn(const std::string& column);

  bool is(const char* nodeType) const { return type == nodeType; }
  // text, textuser, textstatus and image: the types with a writing time.
  bool isTextLike() const { return is(TEXT) || is(TEXTUSER) || is(TEXTSTATUS) || is(IMAGE); }
  bool hasStatus(const char* value) const { return status == value; }
  bool isCurrent() const { return status == OPEN || status == WAITING; }

  // Payload readers. A field is present when it exists and is not null.
  bool has(const std::string& key) const;
  const nlohmann::json& field(const std::string& key) const;  // null when absent
  // The field as a number (see Values::toNumber); fallback when absent or not a number.
  double number(const std::string& key, double fallback = 0) const;
  // The field as text; empty when absent.
  std::string text(const std::string& key) const;
  // The field read as the number 1 (is_stop, show_push, loop, online_status).
  bool flag(const std::string& key) const { return number(key, 0) == 1; }
  // A delay field in seconds, held to 0 .. MAX_DELAY_SECONDS; 0 when absent or no number.
  double seconds(const std::string& key) const;
  // The successors' ids; empty for a missing, empty or false list. Items that are no ids are
  // left out.
  std::vector<int64_t> children() const;
};

using NodePtr = std::shared_ptr<Node>;
using NodeList = std::vector<NodePtr>;

}  // namespace vedra
