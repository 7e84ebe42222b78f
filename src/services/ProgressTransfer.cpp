/*
 * Saves the player's progress as a JSON document and puts such a document back into a game
 * database. Export collects the state with queries queued one behind the other, adds a checksum
 * and writes the text to a file. Import runs in stages: load and parse check the file, planOf
 * checks the shape of its content, readKnown and mismatch compare it with the database, and
 * statementsOf turns it into one transaction. The game's tables are not changed before that
 * transaction, which waits for a copy of the database when one is asked for. Results come back
 * through callbacks that share their state by pointer.
 */
#include "services/ProgressTransfer.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <algorithm>
#include <ctime>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "framework/core/Codecs.h"
#include "framework/core/Files.h"
#include "model/Node.h"
#include "model/PlayerOptionsModel.h"
#include "utils/connection/local/DBConnection.h"
#include "utils/connection/local/Schema.h"

namespace vedra {
namespace {

using json = nlohmann::json;

// Columns of the settings row that belong to the device, not to the player's game.
bool staysWithDevice(const std::string& column) {
  // Asked on export and again on import, so a file that does contain such a column cannot change
  // the device's own value.
  return column == "id" || column == "version" || column == "push_id";
}

std::string utcStamp(int64_t ms, const char* format) {
  // Milliseconds are cut to whole seconds and shown in UTC, so the time zone does not matter: 0
  // with "%Y%m%d-%H%M%S" gives 19700101-000000.
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char out[32];
  std::strftime(out, sizeof out, format, &tm);
  return out;
}

// The text the checksum covers: the document without its checksum, compact, keys sorted.
std::string checksumOf(json document) {
  // Works on its own copy, so the caller's document keeps its checksum. Hashing the parsed content
  // means that indentation in the file does not count.
  document.erase("checksum");
  // Invalid UTF-8 is replaced where dump would otherwise throw. serialise does the same, so a
  // document read back from its file gives the same hash.
  return fw::codecs::sha256Hex(document.dump(-1, ' ', false, json::error_handler_t::replace));
}

bool isInteger(const json& v) {
  return v.is_number_integer();
}
bool isFlag(const json& v) {
  // The JSON values true and 1.0 are refused, since the number must be stored as an integer.
  return isInteger(v) && (v == 0 || v == 1);
}
bool isScalar(const json& v) {
  // Lists, objects and booleans are refused; what passes can be bound as NULL, a number or text.
  return v.is_null() || v.is_number() || v.is_string();
}

bool isNodeStatus(const json& v) {
  static const std::set<std::string> statuses = {Node::CLOSED, Node::OPEN, Node::WAITING,
                                                 Node::FINISHED, Node::CHOSEN};
  return v.is_string() && statuses.count(v.get<std::string>()) > 0;
}

// A few ids of a list for a message, "500, 501, 502 and 4 more".
std::string someIds(const std::vector<int64_t>& ids) {
  std::string out;
  // At most five ids are spelled out: for seven ids the text ends in "and 2 more".
  const size_t shown = std::min<size_t>(ids.size(), 5);
  for (size_t i = 0; i < shown; ++i) out += (i ? ", " : "") + std::to_string(ids[i]);
  if (ids.size() > shown) out += " and " + std::to_string(ids.size() - shown) + " more";
  return out;
}

// What the document asks of the database, checked for shape before anything is read.
struct Plan {
  struct NodeEntry {
    int64_t id;
    std::string type;
    json values;  // status, sort, date_start, read, chat_type_id, id: the statement's parameters
  };
  std::vector<NodeEntry> nodes;
  std::vector<std::pair<int64_t, std::string>> variables;  // id, name
  std::vector<json> variableValues;                        // value, id
  std::vector<json> achievements;                          // unlocked, id
  json settings = json::object();
  json chatType;  // the active chat type's id; null: the document names none
  // Unset when the document has no options, which leaves the table alone; an empty list instead
  // clears the table.
  std::optional<std::vector<std::pair<std::string, int64_t>>> playerOptions;
};

// The entries of one list member: an array of objects, each with an integer id above 0 that
// occurs once. entry gets each object and its position; false ends with error set.
bool eachEntry(const json& progress, const char* member, const char* what, std::string* error,
               const std::function<bool(const json&, size_t)>& entry) {
  auto it = progress.find(member);
  if (it == progress.end() || !it->is_array()) {
    *error = std::string("it has no list of ") + what;
    return false;
  }
  std::set<int64_t> seen;
  for (size_t i = 0; i < it->size(); ++i) {
    const json& item = (*it)[i];
    // An entry that is no object gets a null id and so fails the next check with the same message
    // as a missing id.
    const json id = item.is_object() ? item.value("id", json()) : json();
    if (!isInteger(id) || id.get<int64_t>() <= 0) {
      *error = "entry " + std::to_string(i + 1) + " of its " + what + " has no valid id";
      return false;
    }
    // insert reports whether the id was new; two entries for one row would leave the result to
    // their order.
    if (!seen.insert(id.get<int64_t>()).second) {
      *error = "it names " + std::string(what) + " " + id.dump() + " twice";
      return false;
    }
    if (!entry(item, i)) return false;
  }
  return true;
}

// Turns the progress part into checked values with no database at hand. The first problem found
// ends it with error set and no plan, so the later steps can convert values without testing their
// kinds again.
std::optional<Plan> planOf(const json& progress, std::string* error) {
  Plan plan;
  auto bad = [&](const json& item, const std::string& what) {
    *error = what + " of entry " + item["id"].dump() + " is not valid";
    return false;
  };
  // The callback returns false through bad, which fills the message. The lists after it are joined
  // with &&, so a later one is not looked at after a failure and the first message stands.
  bool ok = eachEntry(progress, "nodes", "story nodes", error, [&](const json& n, size_t) {
    const json type = n.value("type", json());
    const json status = n.value("status", json());
    const json sort = n.value("sort", json());
    const json due = n.value("date_start", json());
    const json read = n.value("read", json());
    const json chatType = n.value("chat_type_id", json());
    if (!type.is_string()) return bad(n, "the node type");
    if (!isNodeStatus(status)) return bad(n, "the node status");
    if (!isInteger(sort) || sort.get<int64_t>() < 0) return bad(n, "the step number");
    if (!isInteger(due)) return bad(n, "the due time");
    if (!isFlag(read)) return bad(n, "the read flag");
    if (!chatType.is_null() && !isInteger(chatType)) return bad(n, "the chat type");
    // The order must match the placeholders of the node UPDATE in statementsOf, with the id last
    // for its WHERE.
    plan.nodes.push_back({n["id"].get<int64_t>(), type.get<std::string>(),
                          json::array({status, sort, due, read, chatType, n["id"]})});
    return true;
  });
  ok = ok && eachEntry(progress, "variables", "story variables", error, [&](const json& v, size_t) {
         const json name = v.value("name", json());
         const json value = v.value("value", json());
         if (!name.is_string()) return bad(v, "the variable name");
         if (!isScalar(value)) return bad(v, "the variable value");
         plan.variables.emplace_back(v["id"].get<int64_t>(), name.get<std::string>());
         // Value first, id second, as the variables UPDATE binds them.
         plan.variableValues.push_back(json::array({value, v["id"]}));
         return true;
       });
  ok = ok && eachEntry(progress, "achievements", "achievements", error, [&](const json& a, size_t) {
         const json unlocked = a.value("unlocked", json());
         if (!isFlag(unlocked)) return bad(a, "the unlocked flag");
         plan.achievements.push_back(json::array({unlocked, a["id"]}));
         return true;
       });
  if (!ok) return std::nullopt;

  auto settings = progress.find("settings");
  if (settings == progress.end() || !settings->is_object()) {
    *error = "it has no settings";
    return std::nullopt;
  }
  // Setting names end up in the text of the SQL, where they cannot be bound as parameters, so a
  // name must be one of the game's own columns.
  const std::vector<std::string> known = schema::columnNames("settings");
  for (const auto& [key, value] : settings->items()) {
    if (std::find(known.begin(), known.end(), key) == known.end()) {
      *error = "it holds a setting this game does not know (" + key + ")";
      return std::nullopt;
    }
    if (!isScalar(value)) {
      *error = "the setting " + key + " is not valid";
      return std::nullopt;
    }
    // Device columns are accepted in the file but left out of the plan.
    if (!staysWithDevice(key)) plan.settings[key] = value;
  }

  plan.chatType = progress.value("chat_type", json());
  if (!plan.chatType.is_null() && !isInteger(plan.chatType)) {
    *error = "its chat type is not valid";
    return std::nullopt;
  }

  auto options = progress.find("player_options");
  // Options may be missing, unlike the lists above, because an export leaves them out when the
  // game never made their table.
  if (options != progress.end()) {
    if (!options->is_array()) {
      *error = "its options are not a list";
      return std::nullopt;
    }
    plan.playerOptions.emplace();
    std::set<std::string> seen;
    for (const json& option : *options) {
      const json name = option.is_object() ? option.value("name", json()) : json();
      const json value = option.is_object() ? option.value("value", json()) : json();
      // The order matters: the name is converted to text just after it is known to be a string,
      // and a name seen before makes insert report false.
      if (!name.is_string() || !isInteger(value) || !seen.insert(name.get<std::string>()).second) {
        *error = "an entry of its options is not valid";
        return std::nullopt;
      }
      plan.playerOptions->emplace_back(name.get<std::string>(), value.get<int64_t>());
    }
  }
  return plan;
}

// What the database holds that the document's ids and settings are checked against.
struct Known {
  std::map<int64_t, std::string> nodeTypes;
  std::map<int64_t, std::string> variableNames;
  std::set<int64_t> achievements;
  std::set<int64_t> chatTypes;
  std::set<std::string> settingsColumns;
  // Set when one of the reads fails; write then stops, as missing ids would otherwise look like a
  // mismatch.
  bool failed = false;
};

// Empty when the document fits the database; the reason it does not otherwise.
std::string mismatch(const Plan& plan, const Known& known) {
  // Shared by the three checks below. Each returns if it collected something, so the next one
  // starts with an empty list.
  std::vector<int64_t> unknown;
  for (const Plan::NodeEntry& node : plan.nodes) {
    auto it = known.nodeTypes.find(node.id);
    if (it == known.nodeTypes.end()) {
      // Collected and not reported yet: a node of another type further on shows a different story,
      // and that message takes precedence over the advice to update.
      unknown.push_back(node.id);
    } else if (it->second != node.type) {
      return "story node " + std::to_string(node.id) + " is a " + it->second +
             " in this game but a " + node.type + " in the file: it belongs to another story";
    }
  }
  if (!unknown.empty()) {
    return "it holds progress in " + std::to_string(unknown.size()) +
           " story nodes this game does not have (" + someIds(unknown) +
           "): update the game, then import again";
  }
  for (const auto& [id, name] : plan.variables) {
    auto it = known.variableNames.find(id);
    if (it == known.variableNames.end())
      unknown.push_back(id);
    else if (it->second != name) {
      return "story variable " + std::to_string(id) + " is called " + it->second +
             " in this game but " + name + " in the file: it belongs to another story";
    }
  }
  if (!unknown.empty()) {
    return "it names story variables this game does not have (" + someIds(unknown) +
           "): update the game, then import again";
  }
  for (const json& entry : plan.achievements) {
    // The entry is laid out as unlocked, id, so the id is at position 1.
    const int64_t id = entry[1].get<int64_t>();
    if (!known.achievements.count(id)) unknown.push_back(id);
  }
  if (!unknown.empty()) {
    return "it names achievements this game does not have (" + someIds(unknown) +
           "): update the game, then import again";
  }
  if (!plan.chatType.is_null() && !known.chatTypes.count(plan.chatType.get<int64_t>())) {
    return "its chat type " + plan.chatType.dump() + " is not in this game";
  }
  return {};
}

// Order counts here: the resets of nodes and achievements come before the updates for the entries
// the file names, or they would wipe them.
std::vector<DBSql> statementsOf(const Plan& plan, const Known& known) {
  std::vector<DBSql> stmts;
  // The file is the whole game: what it does not name was never played.
  stmts.emplace_back("UPDATE nodes SET status = 'closed', sort = 0, date_start = -1, read = 0");
  for (const Plan::NodeEntry& node : plan.nodes) {
    stmts.emplace_back(
        "UPDATE nodes SET status = ?, sort = ?, date_start = ?, read = ?, chat_type_id = ? "
        "WHERE id = ?",
        node.values);
  }
  // Variables have no reset before them, so one the file does not name keeps its value.
  for (const json& values : plan.variableValues) {
    stmts.emplace_back("UPDATE variables SET value = ? WHERE id = ?", values);
  }
  stmts.emplace_back("UPDATE achievements SET unlocked = 0");
  for (const json& values : plan.achievements) {
    stmts.emplace_back("UPDATE achievements SET unlocked = ? WHERE id = ?", values);
  }
  // Names from the game's own layout that this file has; only the values come from the document.
  std::string assignments;
  json values = json::array();
  for (const auto& [column, value] : plan.settings.items()) {
    // The game's layout may know a column that this database does not have yet; naming it would
    // fail the whole transaction.
    if (!known.settingsColumns.count(column)) continue;
    // Name and value are added in the same round, so the placeholders line up with the values:
    // language and sound give "language" = ?, "sound" = ?.
    assignments += (assignments.empty() ? "\"" : ", \"") + column + "\" = ?";
    values.push_back(value);
  }
  if (!assignments.empty()) stmts.emplace_back("UPDATE settings SET " + assignments, values);
  // One statement marks the named chat type active and the others inactive, so two cannot stay
  // active. Without a chat type in the file the current one is kept.
  if (!plan.chatType.is_null()) {
    stmts.emplace_back("UPDATE chat_types SET active = CASE WHEN id = ? THEN 1 ELSE 0 END",
                       json::array({plan.chatType}));
  }
  if (plan.playerOptions) {
    // Comes before the delete and the inserts, which need the table and would fail in a game that
    // has not made it yet.
    stmts.emplace_back(PlayerOptionsModel::CREATE_TABLE);
    stmts.emplace_back("DELETE FROM player_options");
    for (const auto& [name, value] : *plan.playerOptions) {
      stmts.emplace_back("INSERT INTO player_options (name, value) VALUES (?, ?)",
                         json::array({name, value}));
    }
  }
  return stmts;
}

int64_t idOf(const DBRow& row) {
  const json id = row.value("id", json());
  // 0 matches no entry of a plan, since eachEntry accepts ids above 0 alone.
  return id.is_number_integer() ? id.get<int64_t>() : 0;
}
std::string textOf(const DBRow& row, const char* column) {
  const json text = row.value(column, json());
  return text.is_string() ? text.get<std::string>() : "";
}

// Reads the ids and settings columns of db in one go; then runs with what it found.
void readKnown(DBConnection& db, std::function<void(std::shared_ptr<Known>)> then) {
  auto known = std::make_shared<Known>();
  // Wraps a reader so that a failed query is noted in failed and the reader sees just rows that
  // arrived.
  auto collect = [known](std::function<void(const DBRows&)> take) {
    return [known, take](std::optional<DBRows> rows) {
      if (!rows)
        known->failed = true;
      else
        take(*rows);
    };
  };
  db.query("SELECT id, type FROM nodes", collect([known](const DBRows& rows) {
             for (const DBRow& r : rows) known->nodeTypes[idOf(r)] = textOf(r, "type");
           }));
  db.query("SELECT id, name FROM variables", collect([known](const DBRows& rows) {
             for (const DBRow& r : rows) known->variableNames[idOf(r)] = textOf(r, "name");
           }));
  db.query("SELECT id FROM achievements", collect([known](const DBRows& rows) {
             for (const DBRow& r : rows) known->achievements.insert(idOf(r));
           }));
  db.query("SELECT id FROM chat_types", collect([known](const DBRows& rows) {
             for (const DBRow& r : rows) known->chatTypes.insert(idOf(r));
           }));
  db.query("PRAGMA table_info(settings)",
           [known, collected = collect([known](const DBRows& rows) {
                     for (const DBRow& r : rows) known->settingsColumns.insert(textOf(r, "name"));
                   }),
            then = std::move(then)](std::optional<DBRows> rows) {
             // The columns must be stored before then looks at the result.
             collected(std::move(rows));
             then(known);
           });
}

}  // namespace

// Nodes that are closed with sort 0, date_start -1 and read 0 are left out of the document,
// because statementsOf resets nodes to exactly these values before it applies the entries. The
// document is put together in the callback of the last query, so a new query must be queued before
// that one.
void ProgressTransfer::read(
    DBConnection& db, int64_t nowMs,
    std::function<void(std::optional<Document>, const std::string& error)> done) {
  struct Reading {
    json progress = json::object();
    json contentVersion;
    bool failed = false;
    bool hasOptions = false;
  };
  // Shared by the callbacks, which run after this function has returned.
  auto state = std::make_shared<Reading>();
  auto into = [state](const char* member) {
    return [state, member](std::optional<DBRows> rows) {
      if (!rows) {
        state->failed = true;
        return;
      }
      // Made even when no row comes, because planOf refuses a document that lacks one of the
      // lists.
      state->progress[member] = json::array();
      for (DBRow& row : *rows) state->progress[member].push_back(std::move(row));
    };
  };
  // Queued back to back: the picture is the state between two writes of the game.
  db.query(
      "SELECT id, type, status, sort, date_start, read, chat_type_id FROM nodes WHERE NOT ("
      "IFNULL(status, 'closed') = 'closed' AND IFNULL(sort, 0) = 0 AND "
      "IFNULL(date_start, -1) = -1 AND IFNULL(read, 0) = 0) ORDER BY id",
      into("nodes"));
  db.query("SELECT id, name, value FROM variables ORDER BY id", into("variables"));
  db.query("SELECT id, unlocked FROM achievements ORDER BY id", into("achievements"));
  db.query("SELECT * FROM settings LIMIT 1", [state](std::optional<DBRows> rows) {
    // A missing settings row counts as a failure, since an import needs the settings object.
    if (!rows || rows->empty()) {
      state->failed = true;
      return;
    }
    json settings = json::object();
    for (const auto& [column, value] : rows->front().items()) {
      // The version is kept as content_version beside the progress, not among the settings an
      // import would write.
      if (column == "version") state->contentVersion = value;
      if (!staysWithDevice(column)) settings[column] = value;
    }
    state->progress["settings"] = std::move(settings);
  });
  db.query("SELECT id FROM chat_types WHERE active = 1 ORDER BY id LIMIT 1",
           [state](std::optional<DBRows> rows) {
             if (!rows)
               state->failed = true;
             else
               state->progress["chat_type"] = rows->empty() ? json() : rows->front()["id"];
           });
  db.query("SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'player_options'",
           [state](std::optional<DBRows> rows) {
             if (!rows)
               state->failed = true;
             else
               state->hasOptions = !rows->empty();
           });
  // Fails quietly where the table was never made; the query above tells the two apart.
  db.query(
      "SELECT name, value FROM player_options ORDER BY name",
      [state, nowMs, done = std::move(done)](std::optional<DBRows> rows) {
        // A failed options query matters just when the table exists; without it the member is left
        // out of the document.
        if (state->hasOptions) {
          if (!rows)
            state->failed = true;
          else
            state->progress["player_options"] = *rows;
        }
        // One failed read gives no document at all, since an import would take the gaps for things
        // never played.
        if (state->failed) {
          done(std::nullopt, "the game's progress could not be read from its database");
          return;
        }
        json document = {{"format", FORMAT},
                         {"game", GAME},
                         {"exported", utcStamp(nowMs, "%Y-%m-%d %H:%M:%S")},
                         {"content_version", state->contentVersion},
                         {"progress", std::move(state->progress)}};
        // Added last, as it covers the other members.
        document["checksum"] = checksumOf(document);
        done(std::move(document), "");
      },
      /*log=*/false);
}

std::string ProgressTransfer::serialise(const Document& document) {
  // Indented with one tab per level for reading; the checksum does not depend on it.
  return document.dump(1, '\t', false, json::error_handler_t::replace) + "\n";
}

// The deepest nesting of arrays and objects in a JSON text (brackets inside strings do not count).
int ProgressTransfer::nestingDepth(std::string_view text) {
  // Works on raw text before it is parsed. {"a":[1,"]"]} gives 2, as the bracket inside the string
  // is skipped, and a plain number gives 0.
  int depth = 0;
  int deepest = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ']' || c == '}') {
      // Stray closing brackets can take this below 0, but the parser stops at the first of them,
      // so nothing behind it gets built.
      --depth;
    }
  }
  return deepest;
}

// At most limit bytes of a plain file (it may have grown since it was looked at).
std::optional<std::string> ProgressTransfer::readAtMost(const std::string& path, size_t limit,
                                                        std::string* error) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    if (error) *error = std::strerror(errno);
    return std::nullopt;
  }
  std::string text;
  char buffer[1 << 16];
  size_t n = 0;
  // The last piece is cut to what is left: with a limit of 100000 the first read adds 65536 bytes
  // and the second at most 34464.
  while (text.size() < limit && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    text.append(buffer, std::min(n, limit - text.size()));
  }
  // fread returns 0 at the end of the file and on an error alike. The flag tells them apart and
  // must be read before the stream is closed.
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) {
    if (error) *error = "a read failed";
    return std::nullopt;
  }
  return text;
}

// The checks build on each other: size and depth before the parser runs, then the game and format,
// then the checksum. Returns the document, or nothing with the reason in error, which may be null.
std::optional<ProgressTransfer::Document> ProgressTransfer::parse(std::string_view text,
                                                                  std::string* error) {
  auto refuse = [error](const std::string& why) {
    if (error) *error = why;
    return std::nullopt;
  };
  if (text.size() > MAX_FILE_BYTES) return refuse("it is far too large to be a progress file");
  // The JSON library builds and frees nested values by recursion: a deep file would overflow
  // the stack before any check could see it.
  if (nestingDepth(text) > MAX_DEPTH) return refuse("it is not a progress file: nested too deep");
  json document;
  try {
    document = json::parse(text);
  } catch (const json::parse_error& e) {
    return refuse("it is not a progress file: its JSON is malformed at byte " +
                  std::to_string(e.byte));
  } catch (const std::exception& e) {
    // A number out of range (1e400) and anything else the parser throws.
    return refuse(std::string("it is not a progress file: ") + e.what());
  }
  if (!document.is_object() || !document.contains("format")) {
    return refuse("it is not a progress file");
  }
  if (document.value("game", json()) != GAME) return refuse("it is not a Vedra progress file");
  const json& format = document["format"];
  if (!isInteger(format) || format.get<int64_t>() < 1) {
    return refuse("its format " + format.dump() + " is not valid");
  }
  // Tested before the checksum, so a file from a newer game gets the advice to update and not a
  // report of damage.
  if (format.get<int64_t>() > FORMAT) {
    return refuse("it was written by a newer version of the game (format " + format.dump() +
                  ", this one reads format " + std::to_string(FORMAT) +
                  "): update the game, then import again");
  }
  const json checksum = document.value("checksum", json());
  // checksumOf leaves the stored checksum out of its text, so the document can be passed as it is.
  if (!checksum.is_string() || checksum.get<std::string>() != checksumOf(document)) {
    return refuse("its checksum does not match its content: the file was changed or damaged");
  }
  if (!document.value("progress", json()).is_object()) return refuse("it holds no progress");
  return document;
}

// Calls done once on each path, with a message for the player. The database is held by reference
// in the callbacks, so it must stay open until done has run.
void ProgressTransfer::write(DBConnection& db, const Document& document,
                             const std::string& backupFile, Done done) {
  std::string error;
  std::optional<Plan> plan = planOf(document.value("progress", json::object()), &error);
  if (!plan) {
    done(Result{false, "the file's progress is damaged: " + error, ""});
    return;
  }
  // Shared because the callbacks below need the plan after this call has returned.
  auto shared = std::make_shared<Plan>(std::move(*plan));
  readKnown(db, [&db, shared, backupFile, done](std::shared_ptr<Known> known) {
    if (known->failed) {
      done(Result{false, "the game's database could not be read; nothing was changed", ""});
      return;
    }
    const std::string why = mismatch(*shared, *known);
    if (!why.empty()) {
      done(Result{false, why + "; nothing was changed", ""});
      return;
    }
    std::vector<DBSql> stmts = statementsOf(*shared, *known);
    // Kept as a function because it runs either at once or after the copy was made. It moves the
    // statements out, so it can run just once.
    auto apply = [&db, stmts = std::move(stmts), shared, backupFile, done]() mutable {
      const size_t nodes = shared->nodes.size();
      db.transaction(
          std::move(stmts),
          [done, nodes, backupFile] {
            done(Result{true, std::to_string(nodes) + " played story nodes imported", backupFile});
          },
          [done](const std::string& message) {
            done(Result{false, "the import failed and was undone (" + message + ")", ""});
          });
    };
    // An empty path means that the caller wants no copy.
    if (backupFile.empty()) return apply();
    // Everything in the main file first, so that one copy of it is the whole game.
    db.query("PRAGMA wal_checkpoint(TRUNCATE)",
             [&db, apply = std::move(apply), backupFile, done](std::optional<DBRows> rows) mutable {
               std::string copyError;
               // The checkpoint answers with a row whose busy column is 0 when it could finish. A
               // missing column counts as busy, as a copy taken then might lack recent changes
               // still held in the write-ahead log.
               if (!rows || rows->empty() || rows->front().value("busy", 1) != 0) {
                 copyError = "the database is in use by another program (is the game running?)";
               } else if (!fw::files::copyFile(db.path(), backupFile, &copyError)) {
                 copyError = "it could not be copied: " + copyError;
               }
               // Without a copy the import is given up before the transaction, so the player can
               // still go back to the old game.
               if (!copyError.empty()) {
                 done(Result{false,
                             "no copy of the current game could be kept, so nothing was "
                             "changed: " +
                                 copyError,
                             ""});
                 return;
               }
               apply();
             });
  });
}

void ProgressTransfer::exportToFile(DBConnection& db, const std::string& path, int64_t nowMs,
                                    Done done) {
  // A failed read ends here before the target file is touched.
  read(db, nowMs, [path, done](std::optional<Document> document, const std::string& error) {
    if (!document) {
      done(Result{false, error, ""});
      return;
    }
    std::string writeError;
    if (!fw::files::writeAtomic(path, serialise(*document), &writeError)) {
      done(Result{false, "the file could not be written: " + writeError, ""});
      return;
    }
    done(Result{true, "progress written to " + path, ""});
  });
}

std::optional<ProgressTransfer::Document> ProgressTransfer::load(const std::string& path,
                                                                 std::string* error) {
  // Holds the reason from whichever step fails: the look at the file, the read or the parse.
  std::string why;
  std::optional<std::string> text;
  // Looked at before it is opened: a pipe nobody writes to would block the open, a device such
  // as /dev/zero would never end.
  struct stat info {};
  // stat follows links, so a link to a plain file is accepted. Each test in this chain is reached
  // only if the ones before it passed, and the read comes last.
  if (::stat(path.c_str(), &info) != 0) {
    why = std::string("it cannot be read (") + std::strerror(errno) + ")";
  } else if (S_ISDIR(info.st_mode)) {
    why = "it is a folder";
  } else if (!S_ISREG(info.st_mode)) {
    why = "it is not a plain file (a device, a pipe or a socket)";
  } else if (static_cast<uint64_t>(info.st_size) > MAX_FILE_BYTES) {
    why = "it is far too large to be a progress file";
  } else if (!(text = readAtMost(path, MAX_FILE_BYTES + 1, &why))) {
    why = "it cannot be read (" + why + ")";
  }
  std::optional<Document> document;
  // The read above allows one byte more than the limit. A file that grew past it after the size
  // test is thus refused by parse as too large, not cut off and reported as malformed.
  if (text) document = parse(*text, &why);
  if (!document && error) *error = why;
  return document;
}

void ProgressTransfer::importFromFile(DBConnection& db, const std::string& path, int64_t nowMs,
                                      Done done) {
  std::string error;
  std::optional<Document> document = load(path, &error);
  if (!document) {
    done(Result{false, path + " cannot be imported: " + error + "; nothing was changed", ""});
    return;
  }
  // The copy is placed beside the database under a name made from the time. The wrapper adds the
  // file's path to the message and passes on the rest of the result.
  write(db, *document, backupPath(db.path(), nowMs), [path, done](const Result& result) {
    Result out = result;
    out.message =
        out.ok ? out.message + " from " + path : path + " cannot be imported: " + out.message;
    done(out);
  });
}

std::string ProgressTransfer::backupPath(const std::string& workingFile, int64_t nowMs) {
  // For a database game.db and time 0 this gives game.db.before-import-19700101-000000.
  const std::string base = workingFile + ".before-import-" + utcStamp(nowMs, "%Y%m%d-%H%M%S");
  std::string path = base;
  // A second import within the same second gets "-2", then "-3", so an earlier copy is not
  // overwritten.
  for (int n = 2; fw::files::exists(path); ++n) path = base + "-" + std::to_string(n);
  return path;
}

}  // namespace vedra
