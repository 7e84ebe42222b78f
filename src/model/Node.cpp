/*
 * Turns a row of the nodes table into a typed object and reads its JSON payload leniently. Taking
 * over the columns and parsing the payload are separate steps: assign() runs both, a bulk load can
 * run them apart, and the readers see a changed payload text only after parsePayload() has
 * replaced nodePayload. Bad content is described in an optional string and then defaulted or left
 * out.
 */
#include "model/Node.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "model/Values.h"

namespace vedra {
namespace {

// One shared null value, so that field() can return a reference even for a missing key.
const nlohmann::json& nullValue() {
  static const nlohmann::json none;
  return none;
}

int64_t asInteger(const nlohmann::json& value, int64_t fallback) {
  return Values::toInteger(value, fallback);
}

// A whole number that a row id can hold; 3e31 or 1e19 name no node (and would not convert).
std::optional<int64_t> asId(const nlohmann::json& value) {
  if (value.is_null() || value.is_boolean()) return std::nullopt;
  if (value.is_number_unsigned()) {
    // A plain cast would wrap: an unsigned 2^63 would turn into a negative id.
    uint64_t id = value.get<uint64_t>();
    if (id > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
    return static_cast<int64_t>(id);
  }
  if (value.is_number_integer()) return value.get<int64_t>();
  double number = Values::toNumber(value);
  // 12.0 passes and gives 12, while 12.5 differs from its truncated value and is no id.
  if (!std::isfinite(number) || number != std::trunc(number)) return std::nullopt;
  if (value.is_string() && Values::toText(value).empty()) return std::nullopt;
  // 2^63 itself is the first double outside int64_t.
  if (number >= 9223372036854775808.0 || number < -9223372036854775808.0) return std::nullopt;
  return static_cast<int64_t>(number);
}

void note(std::string* problems, const std::string& line) {
  if (!problems) return;
  if (!problems->empty()) *problems += "; ";
  *problems += line;
}

// These fields are checked at load for the log only; seconds() applies the limits when a value is
// read.
const char* const DELAY_FIELDS[] = {"delay_busy", "delay_writing", "delay_notification",
                                    "fade_time",  "fadein",        "fadeout",
                                    "text_speed"};

}  // namespace

std::shared_ptr<Node> Node::fromRow(const DBRow& row, std::string* problems) {
  auto node = std::make_shared<Node>();
  node->assign(row, problems);
  return node;
}

// NodesModel::writeColumns() puts accepted names straight into SQL, so this list has to match both
// the table and the branches of setColumn().
bool Node::isColumn(const std::string& column) {
  static const char* const columns[] = {"chapter_id",   "type",       "payload",    "status",
                                        "sort",         "date_start", "date_delay", "read",
                                        "chat_type_id", "modified"};
  for (const char* name : columns) {
    if (column == name) return true;
  }
  return false;
}

void Node::assign(const DBRow& row, std::string* problems) {
  assignColumns(row);
  // A row without a payload column leaves nodePayload as it was.
  if (row.is_object() && row.contains("payload")) parsePayload(problems);
}

void Node::assignColumns(const DBRow& row) {
  if (!row.is_object()) return;
  for (auto it = row.begin(); it != row.end(); ++it) {
    if (it.key() == "id") {
      id = asInteger(it.value(), id);
    } else if (it.key() == "payload") {
      // Only the text is kept here; setColumn() would parse it at once and drop the description of
      // its problems.
      payload = Values::toText(it.value());
    } else {
      setColumn(it.key(), it.value());
    }
  }
}

bool Node::setColumn(const std::string& column, const nlohmann::json& value) {
  if (column == "chapter_id") {
    chapter_id = asInteger(value, 1);
  } else if (column == "type") {
    type = Values::toText(value);
  } else if (column == "payload") {
    payload = Values::toText(value);
    parsePayload(nullptr);
  } else if (column == "status") {
    status = Values::toText(value);
  } else if (column == "sort") {
    sort = asInteger(value, 0);
  } else if (column == "date_start") {
    date_start = asInteger(value, -1);
  } else if (column == "date_delay") {
    date_delay = asInteger(value, -1);
  } else if (column == "read") {
    read = asInteger(value, 0);
  } else if (column == "chat_type_id") {
    chat_type_id = asInteger(value, 0);
  } else if (column == "modified") {
    modified = Values::toText(value);
  } else {
    return false;
  }
  return true;
}

void Node::parsePayload(std::string* problems) {
  // The last argument turns exceptions off, so broken text comes back as a discarded value, which
  // is tested next.
  nodePayload = nlohmann::json::parse(payload, nullptr, false);
  if (nodePayload.is_discarded() || !nodePayload.is_object()) {
    // The node keeps its place in the story but has no content and no successors: the walk
    // rests on it quietly, and a content update that repairs the row lets the story go on.
    note(problems, "payload is not a JSON object");
    nodePayload = nlohmann::json::object();
    return;
  }
  // From here on the payload is only described, not changed, so the checks are skipped when nobody
  // wants the result.
  if (!problems) return;
  // A plain false is an accepted way to write "no successors" and is not reported.
  if (has("children") && !field("children").is_array() && field("children") != false) {
    note(problems, "children is not a list");
  } else if (has("children") && field("children").is_array()) {
    for (const auto& child : field("children")) {
      if (!asId(child)) note(problems, "children holds " + child.dump() + ", which is no id");
    }
  }
  for (const char* key : DELAY_FIELDS) {
    if (!has(key)) continue;
    // NaN as the fallback tells an unreadable value apart from a real 0.
    double value = number(key, std::nan(""));
    if (std::isnan(value)) {
      note(problems, std::string(key) + " " + field(key).dump() + " is no number");
    } else if (value < 0 || value > MAX_DELAY_SECONDS) {
      note(problems, std::string(key) + " " + field(key).dump() + " s is outside 0 .. one year");
    }
  }
}

bool Node::has(const std::string& key) const {
  auto it = nodePayload.find(key);
  return it != nodePayload.end() && !it->is_null();
}

const nlohmann::json& Node::field(const std::string& key) const {
  auto it = nodePayload.find(key);
  return it == nodePayload.end() ? nullValue() : *it;
}

double Node::number(const std::string& key, double fallback) const {
  if (!has(key)) return fallback;
  double value = Values::toNumber(field(key));
  return std::isnan(value) ? fallback : value;
}

std::string Node::text(const std::string& key) const {
  return has(key) ? Values::toText(field(key)) : std::string();
}

// A negative delay becomes 0, and two years, 63072000 s, are held to 31536000 s.
double Node::seconds(const std::string& key) const {
  double value = number(key, 0);
  if (!(value > 0)) return 0;
  return value > MAX_DELAY_SECONDS ? MAX_DELAY_SECONDS : value;
}

std::vector<int64_t> Node::children() const {
  std::vector<int64_t> ids;
  const nlohmann::json& list = field("children");
  if (!list.is_array()) return ids;
  ids.reserve(list.size());
  for (const auto& child : list) {
    if (auto id = asId(child)) ids.push_back(*id);
  }
  return ids;
}

}  // namespace vedra
