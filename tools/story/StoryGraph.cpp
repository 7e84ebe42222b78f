/*
 * Builds the same in-memory graph by two routes: from the rows of an encrypted database, or from
 * parsed sources whose ids are already assigned. Both read the successors out of the payload and
 * finish with `index`, which fills the order and the parents from the complete node map. The
 * queries on ends and parents need that last step; `successors` and the text lookups read the maps
 * directly. Labels come with the sources, while a graph from a database gets them later through
 * `applyLabels`.
 */
#include "StoryGraph.h"

#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <memory>

#include "IdLock.h"
#include "Story.h"
#include "StoryDatabase.h"
#include "StoryIds.h"
#include "model/NodesModel.h"
#include "model/Values.h"
#include "utils/connection/local/Schema.h"

namespace vedra::story {
namespace {

struct CloseDb {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using DbHandle = std::unique_ptr<sqlite3, CloseDb>;

// Keeps the storage class of the value, so an integer stays a JSON number and NULL a JSON null;
// text and blobs both come out as strings.
nlohmann::json column(sqlite3_stmt* stmt, int c) {
  switch (sqlite3_column_type(stmt, c)) {
    case SQLITE_INTEGER:
      return static_cast<int64_t>(sqlite3_column_int64(stmt, c));
    case SQLITE_FLOAT:
      return sqlite3_column_double(stmt, c);
    case SQLITE_NULL:
      return nullptr;
    default:
      return std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)));
  }
}

// Every row of a query, each as column -> value; false with the engine's message.
bool readRows(sqlite3* db, const char* sql, std::vector<nlohmann::json>& rows, std::string* error) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
    if (error) *error = sqlite3_errmsg(db);
    return false;
  }
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    nlohmann::json row = nlohmann::json::object();
    for (int c = 0; c < sqlite3_column_count(stmt); ++c)
      row[sqlite3_column_name(stmt, c)] = column(stmt, c);
    rows.push_back(std::move(row));
  }
  // Runs after a failed step as well, since `rc` already holds the outcome. Rows read before the
  // failure stay in `rows`.
  sqlite3_finalize(stmt);
  if (rc != SQLITE_DONE) {
    if (error) *error = sqlite3_errmsg(db);
    return false;
  }
  return true;
}

// Keeps order and duplicates as listed. A missing or non-array member gives no children, and an
// entry that falls back to -1 is dropped like any negative id.
std::vector<int64_t> childrenOf(const nlohmann::json& payload) {
  std::vector<int64_t> children;
  const nlohmann::json& list = Values::member(payload, "children");
  if (!list.is_array()) return children;
  for (const nlohmann::json& child : list) {
    const int64_t id = Values::toInteger(child, -1);
    if (id >= 0) children.push_back(id);
  }
  return children;
}

}  // namespace

std::optional<StoryGraph> StoryGraph::fromDatabase(const std::string& path, const std::string& key,
                                                   std::string* error) {
  sqlite3* raw = nullptr;
  const int opened = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
  // Owned before the result is checked, because SQLite usually hands out a handle even when
  // opening fails, and that one must be closed too. It is null only when memory ran out.
  DbHandle db(raw);
  if (opened != SQLITE_OK) {
    if (error) *error = "cannot open " + path + ": " + (raw ? sqlite3_errmsg(raw) : "no memory");
    return std::nullopt;
  }
  // The key has to come first, then the page size, and both before the first read; the size must
  // match the one the file was written with. A wrong key shows only when the first SELECT reads a
  // page, hence the wording of the error below.
  sqlite3_key(raw, key.data(), static_cast<int>(key.size()));
  sqlite3_exec(raw, "PRAGMA cipher_page_size = 1024", nullptr, nullptr, nullptr);
  std::vector<nlohmann::json> nodeRows, textRows, variableRows, settingRows;
  std::string why;
  if (!readRows(raw, "SELECT id, chapter_id, type, payload, status FROM nodes", nodeRows, &why) ||
      !readRows(raw, "SELECT id, identifier, language, text FROM texts", textRows, &why) ||
      !readRows(raw, "SELECT id, type, name, value FROM variables ORDER BY rowid", variableRows,
                &why) ||
      !readRows(raw, "SELECT * FROM settings", settingRows, &why)) {
    if (error) *error = path + " is no story database (wrong key or damaged): " + why;
    return std::nullopt;
  }
  StoryGraph graph;
  for (const nlohmann::json& row : nodeRows) {
    Node node;
    node.id = Values::toInteger(row["id"], 0);
    node.chapter = Values::toInteger(row["chapter_id"], 1);
    node.type = Values::toText(row["type"]);
    // With exceptions off, broken JSON comes back as a discarded value, which the next check turns
    // into an error.
    node.payload = nlohmann::json::parse(Values::toText(row["payload"]), nullptr, false);
    if (node.payload.is_discarded() || !node.payload.is_object()) {
      if (error)
        *error = "node " + std::to_string(node.id) + " has a payload that is no JSON object";
      return std::nullopt;
    }
    node.children = childrenOf(node.payload);
    const std::string status = Values::toText(row["status"]);
    if (status == "open" || status == "waiting") {
      // The first open or waiting node is taken, but a start node replaces it. With node 5 (text)
      // and then 9 (start) open, the id goes from 5 to 9, and a later open text node leaves it at
      // 9.
      if (graph.startId == 0 || node.type == "start") graph.startId = node.id;
    }
    graph.nodes.emplace(node.id, std::move(node));
  }
  for (const nlohmann::json& row : textRows) {
    const std::string identifier = Values::toText(row["identifier"]);
    const std::string language = Values::toText(row["language"]);
    graph.texts[identifier][language] = Values::toText(row["text"]);
    graph.textIds[identifier][language] = Values::toInteger(row["id"], 0);
  }
  for (const nlohmann::json& row : variableRows) {
    graph.variables.push_back({Values::toInteger(row["id"], 0), Values::toText(row["name"]),
                               Values::toText(row["type"]), Values::toText(row["value"])});
  }
  // Without a settings row the defaults of the struct stay, and an empty language keeps its
  // default as well.
  if (!settingRows.empty()) {
    const nlohmann::json& settings = settingRows.front();
    graph.skipMultiplier = Values::toInteger(Values::member(settings, "skipcosts_multiplier"), 10);
    graph.skipMax = Values::toInteger(Values::member(settings, "skipcosts_max"), 75);
    const std::string language = Values::toText(Values::member(settings, "language"));
    if (!language.empty()) graph.language = language;
  }
  graph.index();
  return graph;
}

StoryGraph StoryGraph::fromSources(const Story& story, const StoryIds& ids) {
  StoryGraph graph;
  for (const Story::Node& source : story.nodes) {
    auto id = ids.node(source.label);
    // A node whose id could not be assigned is left out, and of several with one label the first
    // stands.
    if (!id || graph.nodes.count(*id)) continue;
    Node node;
    node.id = *id;
    node.chapter = source.chapter;
    node.type = source.type;
    // The trip through text gives the payload the JSON type that `fromDatabase` produces, so the
    // two kinds of graph can be compared.
    node.payload = nlohmann::json::parse(StoryDatabase::resolvedPayload(source, ids).dump());
    node.children = childrenOf(node.payload);
    node.label = source.label;
    node.pos = source.pos;
    if (source.type == "start" && graph.startId == 0) graph.startId = node.id;
    graph.nodes.emplace(node.id, std::move(node));
  }
  for (const Story::Text& text : story.texts) {
    for (const auto& [language, value] : text.translations) {
      graph.texts[text.identifier][language] = value;
      if (auto id = ids.text(text.identifier, language))
        graph.textIds[text.identifier][language] = *id;
    }
  }
  for (const Story::Variable& variable : story.variables) {
    if (auto id = ids.variable(variable.name))
      graph.variables.push_back({*id, variable.name, variable.type, variable.value});
  }
  const nlohmann::ordered_json settings = schema::startSettings();
  graph.skipMultiplier =
      Values::toInteger(settings.value("skipcosts_multiplier", nlohmann::json(10)), 10);
  graph.skipMax = Values::toInteger(settings.value("skipcosts_max", nlohmann::json(75)), 75);
  graph.index();
  return graph;
}

// `order` points into `nodes`. Map elements keep their address when the graph is moved, but a
// copied graph would still point into the original. The parents are cleared for the whole map
// before the second loop fills them, since a child may come before its parent. A child listed
// twice enters its parent twice.
void StoryGraph::index() {
  order.clear();
  for (auto& [id, node] : nodes) {
    node.index = order.size();
    node.parents.clear();
    order.push_back(&node);
  }
  for (auto& [id, node] : nodes) {
    for (int64_t child : node.children) {
      auto it = nodes.find(child);
      if (it != nodes.end()) it->second.parents.push_back(id);
    }
  }
}

// One parent of another type is enough for false, and so is having no parents at all: an unreached
// chapter end does not count as behind a game over.
bool StoryGraph::behindGameOver(const Node& node) const {
  if (node.parents.empty()) return false;
  for (int64_t parent : node.parents) {
    const Node* before = this->node(parent);
    if (!before || before->type != "gameover") return false;
  }
  return true;
}

bool StoryGraph::isEnd(const Node& node) const {
  if (node.type == "gameover") return true;
  return node.type == "chapterend" && node.children.empty() && !behindGameOver(node);
}

void StoryGraph::applyLabels(const IdLock& lock) {
  for (auto& [id, node] : nodes) {
    if (node.label.empty()) {
      if (auto label = lock.owner(IdLock::Table::Nodes, id)) node.label = *label;
    }
  }
}

const StoryGraph::Node* StoryGraph::node(int64_t id) const {
  auto it = nodes.find(id);
  return it == nodes.end() ? nullptr : &it->second;
}

std::string StoryGraph::text(const std::string& identifier, const std::string& language) const {
  auto it = texts.find(identifier);
  if (it == texts.end()) return identifier;
  auto found = it->second.find(language);
  return found == it->second.end() ? identifier : found->second;
}

std::string StoryGraph::nameOf(const Node& node) const {
  return node.label.empty() ? "#" + std::to_string(node.id) : node.label;
}

std::vector<const StoryGraph::Node*> StoryGraph::successors(const Node& node) const {
  std::vector<const Node*> list;
  for (int64_t id : node.children) {
    if (const Node* child = this->node(id)) list.push_back(child);
  }
  // Sorting puts repeated children side by side for `unique`, and one id always means one pointer.
  // Children [30,10,30,99] without a node 99 give 10, 30.
  std::sort(list.begin(), list.end(), [](const Node* a, const Node* b) { return a->id < b->id; });
  list.erase(std::unique(list.begin(), list.end()), list.end());
  return list;
}

int64_t StoryGraph::skipCosts(int64_t remainingMs) const {
  return NodesModel::skipCostsFor(remainingMs, skipMultiplier, skipMax);
}

}  // namespace vedra::story
