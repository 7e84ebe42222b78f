/*
 * Plays the story graph kept in the nodes table. The rows are loaded once into shared node
 * objects, and the walk then goes from the current set to its successors, passing through chapter
 * ends and conditions until it reaches nodes that can be shown. While a step is open, changes
 * reach the cached nodes at once and their statements collect in step_; one transaction stores
 * them, and only then is the new set handed to the waiting callback. Between finding the set and
 * handing it over, the path ahead is dated and reminders are planned from those dates. An open
 * step also refuses further requests to go on, so each way out of a step has to close it.
 */
#include "model/NodesModel.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <thread>
#include <unordered_set>

#include "control/ChatController.h"
#include "model/AchievementsModel.h"
#include "model/ChatTypesModel.h"
#include "model/LanguageModel.h"
#include "model/NotificationsModel.h"
#include "model/QuietHours.h"
#include "model/SettingsModel.h"
#include "model/Values.h"
#include "model/VariableRules.h"
#include "model/VariablesModel.h"
#include "utils/connection/local/DBConnection.h"

namespace vedra {
namespace {

// The types the chat controller plays when they are current.
const char* const CURRENT_TYPES[] = {
    Node::START,           Node::TEXT,          Node::TEXTUSER,   Node::TEXTSTATUS,  Node::DECISION,
    Node::IMAGE,           Node::INPUT,         Node::CHAPTEREND, Node::BGSOUND,     Node::SOUND,
    Node::SOUNDOFF,        Node::CHATTYPE,      Node::DELAY,      Node::FADETEXT,    Node::PAYMENT,
    Node::BGCHANGE,        Node::POPUP,         Node::GAMEOVER,   Node::SOCIAL,      Node::ANRUF,
    Node::SCHREIBMASCHINE, Node::PICTURESERIES, Node::FADE,       Node::NOTIFICATION};

// The types the chat shows again after a restart.
const char* const HISTORY_TYPES[] = {Node::START,        Node::TEXT,  Node::TEXTUSER,
                                     Node::DECISION,     Node::IMAGE, Node::SCHREIBMASCHINE,
                                     Node::PICTURESERIES};

// The types that become "finished" when the walk passes them.
const char* const FINISHED_WHEN_PASSED[] = {
    Node::TEXT,     Node::TEXTUSER, Node::IMAGE,           Node::INPUT,         Node::DELAY,
    Node::CHATTYPE, Node::BGSOUND,  Node::SOUND,           Node::SOUNDOFF,      Node::FADETEXT,
    Node::BGCHANGE, Node::POPUP,    Node::SCHREIBMASCHINE, Node::PICTURESERIES, Node::FADE,
    Node::GAMEOVER, Node::SOCIAL,   Node::ANRUF,           Node::NOTIFICATION,  Node::PAYMENT};

// The engine takes at most 999 parameters per statement; lists of ids go in chunks below that.
constexpr size_t IDS_PER_QUERY = 500;
// Chapter ends and conditions passed within one step; a story that loops through them without
// end is stopped here instead of spinning the game.
constexpr int MAX_CHAIN = 10000;

// N is deduced from the array, so the type tables need no end marker. The comparison is by
// content, because one side is a std::string.
template <size_t N>
bool oneOf(const std::string& type, const char* const (&list)[N]) {
  return std::any_of(std::begin(list), std::end(list), [&](const char* t) { return type == t; });
}

// Builds an SQL list such as 'a', 'b' from a constant table. The items are not escaped, so this is
// for the fixed type names above and not for text that comes from data.
template <size_t N>
std::string quotedList(const char* const (&list)[N]) {
  std::string out;
  for (const char* item : list) out += std::string(out.empty() ? "'" : ", '") + item + "'";
  return out;
}

// Three gives "?, ?, ?". Zero gives an empty string, which would leave an empty IN list, so
// existingIds answers an empty request before it comes here.
std::string placeholders(size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) out += i == 0 ? "?" : ", ?";
  return out;
}

// Counts the bytes that do not continue a character (continuation bytes look like 10xxxxxx). "für"
// has four bytes and counts as three, so umlauts do not lengthen the writing time.
size_t utf8Length(const std::string& text) {
  size_t count = 0;
  for (unsigned char c : text) count += (c & 0xC0) != 0x80;
  return count;
}

std::string idList(const std::vector<int64_t>& ids) {
  std::string out;
  for (int64_t id : ids) out += (out.empty() ? "" : ", ") + std::to_string(id);
  return out;
}

// Halves go up on both sides of zero: 2.5 gives 3 and -2.5 gives -2, where std::round would give
// -3.
int64_t roundHalfUp(double value) {
  return static_cast<int64_t>(std::floor(value + 0.5));
}

}  // namespace

// Seconds, each counted from the reminder before it and not from the first. The seven reminders
// therefore fall 0, 900, 4500, 47700, 90900, 134100 and 177300 seconds after the planned moment.
// The size of a step also selects the text table in reminderText.
const std::vector<int64_t>& NodesModel::notificationSteps() {
  static const std::vector<int64_t> steps = {0, 900, 3600, 43200, 43200, 43200, 43200};
  return steps;
}

// Used for steps below 43200 seconds, which are the first three. The first entry is the one sent
// when no user name is known, so it must stay free of %username%.
const std::vector<NodesModel::ReminderText>& NodesModel::notificationTextsNew() {
  static const std::vector<ReminderText> texts = {
      {"Bist du da? ", "Are you there?"},
      {"%username% .. bitte melde dich!", "%username% ... please get in touch!"},
      {"Houston wir haben ein Problem! ", "Houston, we have a problem!"},
      {"Es gibt Neuigkeiten, bitte melde dich.", "I've got news, please give me a buzz, will you?"},
      {"Hi, melde dich wenn du da bist!", "Hi there ... please call me up!"},
      {"SOS! Bräuchte dich mal", "Ground control to %username% - I need your help!"},
      {"Dringend! Hallo?", "This is urgent! Are you there?"},
  };
  return texts;
}

// Used for steps of 43200 seconds and more. Here too the first entry serves a player without a
// name and must not contain the slot.
const std::vector<NodesModel::ReminderText>& NodesModel::notificationTextsOld() {
  static const std::vector<ReminderText> texts = {
      {"Lebst du noch?", "Are you still alive?"},
      {"%username% .. wo bist du?", "%username%, where are you?"},
      {"Erde an %username%", "Earth to %username%"},
  };
  return texts;
}

// The node cache stays empty until the reply reaches init, so users of this model have to wait for
// the INIT event before they ask for nodes.
NodesModel::NodesModel(StoryHost& host) : MainModel(host), story_(host) {
  // Ordered here rather than by the engine: without an index on those columns sorting the rows
  // in memory is several times faster. `date_delay` is reserved and never read.
  app.db().query(
      "SELECT id, chapter_id, type, payload, status, sort, date_start, read, chat_type_id, "
      "modified FROM nodes",
      lifetime.wrap([this](std::optional<DBRows> rows) { init(std::move(rows)); }));
}

// Rebuilds the caches from the loaded rows. INIT is sent after a failed read as well, with empty
// caches, so listeners are not left waiting; they have to cope with a story that has no nodes.
void NodesModel::init(std::optional<DBRows> rows) {
  nodes_.clear();
  byId_.clear();
  currentNodes_.clear();
  if (!rows) {
    app.log("NodesModel: the story cannot be read; there is nothing to play", fw::LogLevel::Error);
    dispatchEventWith(INIT);
    return;
  }
  // One entry per row, in step with loaded: problems[i] belongs to loaded[i] and is reported
  // before that node is moved away.
  std::vector<std::string> problems;
  NodeList loaded = nodesFromRows(*rows, problems);
  nodes_.reserve(loaded.size());
  byId_.reserve(loaded.size());
  for (size_t i = 0; i < loaded.size(); ++i) {
    if (!problems[i].empty()) {
      app.log(fw::str("NodesModel: node ", loaded[i]->id, ": ", problems[i]),
              fw::LogLevel::Warning);
    }
    // The map takes its copy of the pointer first, because the next line moves it out of loaded.
    // For a repeated id the first row wins and the later one is skipped in both containers, so
    // they keep holding the same nodes.
    if (!byId_.emplace(loaded[i]->id, loaded[i]).second) continue;  // the id is the table's key
    nodes_.push_back(std::move(loaded[i]));
  }
  // The order of the played story: step number, then chapter, then id.
  std::sort(nodes_.begin(), nodes_.end(), [](const NodePtr& a, const NodePtr& b) {
    // This order is made once per load. A step number given during the walk does not move a node,
    // so code that needs the newest step must compare sort, as getLatestNodeCached does, or ask
    // the table.
    if (a->sort != b->sort) return a->sort < b->sort;
    if (a->chapter_id != b->chapter_id) return a->chapter_id < b->chapter_id;
    return a->id < b->id;
  });
  // This check only warns. The walk itself asks the table which successors exist and goes on with
  // those, so a dangling id does not stop the load.
  for (const NodePtr& node : nodes_) {
    const nlohmann::json& children = node->field("children");
    if (!children.is_array()) continue;
    for (const nlohmann::json& item : children) {
      // INT64_MIN marks an entry that yields no integer; such an entry is left out of this warning
      // instead of being reported as a missing node.
      const int64_t child = Values::toInteger(item, INT64_MIN);
      if (child != INT64_MIN && !byId_.count(child)) {
        app.log(fw::str("NodesModel: node ", node->id, " names successor ", child,
                        ", which does not exist"),
                fw::LogLevel::Warning);
      }
    }
  }
  dispatchEventWith(INIT);
}

// nodes[i] and problems[i] belong to rows[i]; init relies on that. Both vectors get their full
// size before a thread starts, so no thread can move the memory another one writes to.
NodeList NodesModel::nodesFromRows(const DBRows& rows, std::vector<std::string>& problems) {
  NodeList nodes(rows.size());
  problems.assign(rows.size(), std::string());
  // Parsing the payloads is most of a load: a large story shares it out. The nodes are nobody's
  // yet, and each thread touches only its own rows and nodes.
  constexpr size_t ROWS_PER_THREAD = 2000;
  // With fewer than 2000 rows the calling thread does the work alone; 5000 rows allow at most 5000
  // / 2000 + 1 = 3 threads. hardware_concurrency may return 0 when the number is unknown, hence
  // the lower bound of 1.
  const size_t threads = std::min<size_t>(std::max(1u, std::thread::hardware_concurrency()),
                                          rows.size() / ROWS_PER_THREAD + 1);
  auto convert = [&](size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
      nodes[i] = std::make_shared<Node>();
      nodes[i]->assignColumns(rows[i]);
      nodes[i]->parsePayload(&problems[i]);
    }
  };
  // Rounded up so that no rows are left over: 5000 rows on 3 threads give chunks of 1667, 1667 and
  // 1666. The chunk is 0 only when there are no rows, and then the loop below does not run.
  const size_t chunk = (rows.size() + threads - 1) / std::max<size_t>(threads, 1);
  std::vector<std::thread> workers;
  // Starts at the second chunk, because the calling thread converts the first one itself.
  for (size_t from = chunk; from < rows.size(); from += chunk) {
    workers.emplace_back(convert, from, std::min(rows.size(), from + chunk));
  }
  convert(0, std::min(rows.size(), chunk));
  // The workers write through references to locals of this method, so they have to be finished
  // before it returns.
  for (std::thread& worker : workers) worker.join();
  return nodes;
}

// --- Nodes -----------------------------------------------------------------------------------

NodePtr NodesModel::getNodeById(int64_t id) const {
  auto it = byId_.find(id);
  return it == byId_.end() ? nullptr : it->second;
}

// Answers from memory with the first match in the order of nodes_, or null when no node is
// current. It does not ask the table, unlike getCurrentNode, which prefers the newest step.
NodePtr NodesModel::getCurrentNodeCached() const {
  for (const NodePtr& node : nodes_) {
    if (node->isCurrent()) return node;
  }
  return nullptr;
}

// When a decision is answered, its unchosen siblings become "finished". A decision therefore
// counts as reached only when it is "chosen"; otherwise an answer the player did not give could be
// returned. Among equal step numbers the first node found stays.
NodePtr NodesModel::getLatestNodeCached() const {
  NodePtr latest;
  for (const NodePtr& node : nodes_) {
    bool reached =
        node->is(Node::DECISION) ? node->hasStatus(Node::CHOSEN) : node->hasStatus(Node::FINISHED);
    if (reached && (!latest || node->sort > latest->sort)) latest = node;
  }
  return latest;
}

// Takes up the story from the table, as after a start. The newest step comes first and the lowest
// id within it, so the front of the set is the same node the walk would lead with. The callback is
// kept as startCallback_ and runs after dating; when the read fails or nothing is current, it is
// not called.
void NodesModel::getCurrentNode(Delivery cb) {
  app.db().query("SELECT id FROM nodes WHERE status IN ('open', 'waiting') AND type IN (" +
                     quotedList(CURRENT_TYPES) + ") ORDER BY sort DESC, id ASC",
                 lifetime.wrap([this, cb = std::move(cb)](std::optional<DBRows> rows) {
                   if (!rows) {
                     app.log("NodesModel: the current nodes cannot be read", fw::LogLevel::Error);
                     return;
                   }
                   if (rows->empty())
                     return;  // the stalled-story check after start goes on from here
                   if (step_) {
                     app.log("NodesModel: a step is under way; the current nodes follow from it");
                     return;
                   }
                   setCurrentNodes(*rows);
                   // Ids without a cached node are dropped by setCurrentNodes, so the set can be
                   // empty although rows came back. Returning here keeps a step from being opened
                   // that nothing would close.
                   if (currentNodes_.empty()) return;
                   // The step has to be open before setNodeDates runs. Then the dates of the whole
                   // path collect into one transaction instead of being saved node by node.
                   step_.emplace();
                   startCallback_ = cb;
                   setNodeDates(currentNodes_.front());
                 }));
}

// Keeps the order of the rows. That matters because the front of currentNodes_ decides how the
// whole set is treated.
void NodesModel::setCurrentNodes(const DBRows& rows) {
  currentNodes_.clear();
  for (const DBRow& row : rows) {
    if (NodePtr node = getNodeById(Values::toInteger(Values::member(row, "id"), -1))) {
      currentNodes_.push_back(std::move(node));
    }
  }
}

// Delivers the played messages of the active chat type, oldest step first. An unreadable table
// gives nullopt and a story without history gives an empty list, so the caller can tell the two
// apart.
void NodesModel::getFinishedNodes(std::function<void(std::optional<NodeList>)> cb) {
  app.db().query(
      "SELECT id FROM nodes WHERE date_start <> -1 AND chat_type_id = ? AND status IN "
      "('finished', 'chosen') AND type IN (" +
          quotedList(HISTORY_TYPES) + ") ORDER BY sort ASC, chapter_id ASC, id ASC",
      DBParams::array({activeChatTypeId()}),
      lifetime.wrap([this, cb = std::move(cb)](std::optional<DBRows> rows) {
        if (!rows) {
          app.log("NodesModel: the history cannot be read", fw::LogLevel::Error);
          if (cb) cb(std::nullopt);
          return;
        }
        NodeList history;
        history.reserve(rows->size());
        for (const DBRow& row : *rows) {
          if (NodePtr node = getNodeById(Values::toInteger(Values::member(row, "id"), -1))) {
            history.push_back(std::move(node));
          }
        }
        if (cb) cb(std::move(history));
      }));
}

// Changes the cached node at once and returns the matching UPDATE, so the caller must see to it
// that the statement runs, or memory and table drift apart. The values {"sort": 5, "status":
// "open"} give SET "sort" = ?, "status" = ? with the node's id as last parameter. A null node,
// values that are no object or only unknown columns give nullopt.
std::optional<DBSql> NodesModel::writeColumns(const NodePtr& node, const nlohmann::json& values) {
  std::string assignments;
  DBParams params = DBParams::array();
  if (node && values.is_object()) {
    for (auto it = values.begin(); it != values.end(); ++it) {
      // Column names cannot be bound, so only the table's own columns are written.
      if (!Node::isColumn(it.key())) {
        app.log("NodesModel: refused to save unknown node column \"" + it.key() + "\"",
                fw::LogLevel::Error);
        continue;
      }
      assignments += (assignments.empty() ? "\"" : ", \"") + it.key() + "\" = ?";
      params.push_back(it.value());
      node->setColumn(it.key(), it.value());
    }
  }
  if (assignments.empty()) return std::nullopt;
  params.push_back(node->id);
  return DBSql("UPDATE nodes SET " + assignments + " WHERE id = ?", std::move(params));
}

// Writes right away, outside the transaction of a step. done also runs after a failed write, and
// immediately when there is nothing to write, so it means "finished" and not "stored".
void NodesModel::saveNode(const NodePtr& node, const nlohmann::json& values, Done done) {
  std::optional<DBSql> write = writeColumns(node, values);
  if (!write) {
    if (done) done();
    return;
  }
  const int64_t id = node->id;
  app.db().exec(std::move(write->sql), std::move(write->params),
                lifetime.wrap([this, id, done = std::move(done)](std::optional<int64_t> result) {
                  if (!result) {
                    app.log(fw::str("NodesModel: node ", id, " could not be saved"),
                            fw::LogLevel::Error);
                  }
                  if (done) done();
                }));
}

// With an open step the statement waits for endStep, while the cached node already shows the new
// value. Without one the change is saved by itself, so the same helpers work in both situations.
void NodesModel::saveInStep(const NodePtr& node, const nlohmann::json& values) {
  if (!step_) {
    saveNode(node, values);
    return;
  }
  if (std::optional<DBSql> write = writeColumns(node, values)) {
    step_->writes.push_back(std::move(*write));
  }
}

// Stores the collected writes and then closes the step. step_ stays set while the transaction is
// pending or being retried, so getNextNode keeps refusing repeats until the progress is really on
// disk.
void NodesModel::endStep(bool deliverAfter) {
  if (!step_) {
    if (deliverAfter) handOver();
    return;
  }
  std::vector<DBSql> writes = std::move(step_->writes);
  // raiseStepCounter changed the setting in memory only. Adding its row here puts the counter and
  // the nodes numbered with it into the same transaction, so a restart cannot find one without the
  // other.
  if (step_->counted) {
    SettingsModel* settings = app.settingsModel();
    if (std::optional<DBSql> row = settings ? settings->rowStatement() : std::nullopt) {
      writes.push_back(std::move(*row));
    }
  }
  // The step is closed before the set is handed over, because the callback may ask for the next
  // node at once and would be refused while step_ exists.
  auto finish = [this, deliverAfter] {
    step_.reset();
    if (deliverAfter) handOver();
  };
  if (writes.empty()) {
    finish();
    return;
  }
  // The step lives on until the transaction is through, so its list and mark are emptied here; the
  // same writes cannot be collected a second time.
  step_->writes.clear();
  step_->counted = false;
  store(std::move(writes), finish);
}

// Keeps trying until the transaction succeeds, and stored runs only then. The statements sit in a
// shared list so that they outlive this call; a retry moves them into the next attempt.
void NodesModel::store(std::vector<DBSql> writes, std::function<void()> stored) {
  auto attempt = std::make_shared<std::vector<DBSql>>(std::move(writes));
  app.db().transactionNow(
      *attempt, lifetime.wrap([this, stored] {
        if (storageProblemTold_) {
          storageProblemTold_ = false;
          app.log("NodesModel: the story is stored again");
        }
        stored();
      }),
      lifetime.wrap([this, attempt, stored](const std::string& message) {
        storageFailed(message);
        // On the real clock: the disk frees no faster for a fast game clock.
        const auto retry =
            static_cast<int64_t>(STORAGE_RETRY_MS * std::max(1.0, app.loop().clock().rate()));
        // At a clock rate of 4 the timer is given four times STORAGE_RETRY_MS, which lasts as long
        // in real time as the plain value at rate 1. Rates below 1 are counted as 1.
        app.loop().setTimeout(
            retry, lifetime.wrap([this, attempt, stored] { store(std::move(*attempt), stored); }));
      }));
}

// Every failed attempt is logged, but the popup comes once per problem: storageProblemTold_ stays
// set through the retries, and store clears it after the first success.
void NodesModel::storageFailed(const std::string& message) {
  app.log("NodesModel: the story cannot be stored (" + message + "); it waits and tries again",
          fw::LogLevel::Error);
  if (storageProblemTold_) return;
  storageProblemTold_ = true;
  const bool german = setting("language") == "de";
  story_.showPopup(german ? "Dein Spielstand kann gerade nicht gespeichert werden: Der Speicher "
                            "ist voll oder schreibgeschützt. Die Geschichte geht weiter, sobald "
                            "wieder gespeichert werden kann."
                          : "Your progress cannot be saved right now: the storage is full or "
                            "read-only. The story goes on as soon as it can be saved again.",
                   german ? "Speicher" : "Storage");
}

// Brings the rows carrying this stamp into the cache. Known nodes are changed in place, so
// pointers held elsewhere, such as in currentNodes_, see the new content. done runs after a failed
// read too.
void NodesModel::syncNodesFrom(const std::string& stamp, Done done) {
  app.db().query("SELECT * FROM nodes WHERE modified = ?", DBParams::array({stamp}),
                 lifetime.wrap([this, done = std::move(done)](std::optional<DBRows> rows) {
                   if (!rows) {
                     app.log("NodesModel: the updated nodes cannot be read; the cached ones stay",
                             fw::LogLevel::Error);
                   } else {
                     for (const DBRow& row : *rows) {
                       std::string problems;
                       const int64_t id = Values::toInteger(Values::member(row, "id"), -1);
                       if (NodePtr cached = getNodeById(id)) {
                         // The stamps are compared as text and must be strictly greater. A row
                         // whose stamp equals the cached one is left alone, so repeating the same
                         // sync changes nothing.
                         if (Values::toText(Values::member(row, "modified")) > cached->modified) {
                           cached->assign(row, &problems);
                         }
                       } else {
                         // A new node goes to the end of nodes_, outside the order made in init,
                         // and is found by id from now on.
                         NodePtr node = Node::fromRow(row, &problems);
                         byId_.emplace(node->id, node);
                         nodes_.push_back(std::move(node));
                       }
                       if (!problems.empty()) {
                         app.log(fw::str("NodesModel: updated node ", id, ": ", problems),
                                 fw::LogLevel::Warning);
                       }
                     }
                   }
                   if (done) done();
                 }));
}

void NodesModel::setMessageRead(const NodePtr& node) {
  if (!node) return;
  // The node itself is stored too: otherwise a picture series would count as unread again after
  // every start.
  if (node->read == 0) saveNode(node, {{"read", 1}});
  // Reading one message marks the other finished texts and pictures as read as well. saveNode has
  // already changed the cached nodes when MESSAGE_WAS_READ goes out, so listeners count correctly
  // even though the writes may still be pending.
  for (const NodePtr& other : nodes_) {
    if (other->hasStatus(Node::FINISHED) && other->read == 0 &&
        (other->is(Node::TEXT) || other->is(Node::IMAGE))) {
      saveNode(other, {{"read", 1}});
    }
  }
  dispatchEventWith(MESSAGE_WAS_READ);
}

// --- The walk --------------------------------------------------------------------------------

void NodesModel::getNextNode(const NodePtr& node, Delivery cb, bool fetchOnly) {
  // This and the other refusals below return without calling cb, so a caller must not wait for the
  // callback as a sign that its request was taken.
  if (!node) {
    app.log("NodesModel: the walk was asked to go on from no node", fw::LogLevel::Warning);
    return;
  }
  if (ChatController* controller = story_.chatController(); controller && controller->gameStopped())
    return;
  // A second timer, a late view or a repeated delivery must not play a step twice.
  if (step_) {
    app.log(fw::str("NodesModel: a step is under way; the request to go on from node ", node->id,
                    " is a repeat"),
            fw::LogLevel::Warning);
    return;
  }
  // A node outside the current set is a leftover of an earlier step. With an empty set there is
  // nothing to compare, and the walk may start from the given node. fetchOnly does not mark the
  // node as passed, so it is exempt from the check.
  if (!fetchOnly && !currentNodes_.empty() &&
      std::find(currentNodes_.begin(), currentNodes_.end(), node) == currentNodes_.end()) {
    app.log(fw::str("NodesModel: node ", node->id, " is no longer current; the story goes on from ",
                    currentNodes_.front()->id),
            fw::LogLevel::Warning);
    return;
  }
  // answered_ holds a decision whose answer is stored but from which the walk has not gone on yet.
  // That happens now, so it is forgotten.
  if (answered_ == node) answered_.reset();
  step_.emplace();
  walk(node, Pending{std::move(cb), 0}, fetchOnly);
}

// Handles one link of a step. onSuccessors calls it again for chapter ends and conditions, with
// the chain count raised by one and the same step still open. Every way out has to reach endStep
// directly or through a later callback; a step left open would make getNextNode refuse all further
// requests.
void NodesModel::walk(const NodePtr& node, Pending pending, bool fetchOnly) {
  if (ChatController* controller = story_.chatController();
      controller && controller->gameStopped()) {
    endStep(false);
    return;
  }
  if (pending.chain > MAX_CHAIN) {
    app.log(fw::str("NodesModel: the story loops through chapter ends or conditions at node ",
                    node->id, "; the walk stops"),
            fw::LogLevel::Error);
    endStep(false);
    return;
  }
  // Kept as a member because the set is handed over after several database replies, long after
  // this call has returned.
  deliveryCallback_ = pending.cb;
  const std::vector<int64_t> successors = node->children();
  if (!fetchOnly && !passNode(node, successors)) {
    endStep(false);
    return;
  }
  // Each link takes a number of its own. If the counter stands at 41 and a chapter end follows,
  // that node gets 42 and the set behind it 43, so the order of play can be rebuilt from sort.
  const int64_t step = raiseStepCounter();
  if (successors.empty()) {
    app.log(fw::str("NodesModel: node ", node->id, " has no successors; the story rests there"));
    cancelNotifications();
    endStep(false);
    return;
  }
  existingIds(successors,
              lifetime.wrap([this, node, successors, step, pending](std::optional<DBRows> rows) {
                onSuccessors(node, std::move(rows), successors, step, pending);
              }));
}

// Settles the node being left: its status, events and achievement. False means the walk must stop,
// which happens at a chapter end without successors.
bool NodesModel::passNode(const NodePtr& node, const std::vector<int64_t>& successors) {
  if (node->is(Node::CHAPTEREND)) {
    if (successors.empty()) {
      // The end of the story: the node stays open, so every later start shows the end again.
      if (ChatController* controller = story_.chatController()) controller->showEndScreen(true);
      return false;
    }
    // The event names the chapter being entered, taken from next_chapter_id, and not the one that
    // ends. The start node has no such predecessor and reports chapter 1 below.
    story_.saveEvent({{"kind", "chapter_reached"}, {"chapter_id", node->field("next_chapter_id")}});
    saveInStep(node, passed(node, Node::FINISHED));
  } else if (node->is(Node::CONDITION)) {
    markAmongCurrent(node);
  } else if (node->is(Node::DECISION)) {
    markAmongCurrent(node);
    // A missing achievement_id reads as 0, which means that the decision unlocks nothing.
    const int64_t achievement = Values::toInteger(node->field("achievement_id"), 0);
    if (achievement > 0) {
      if (AchievementsModel* achievements = story_.achievementsModel()) {
        achievements->unlockAchievement(achievement);
      }
    }
  } else if (node->is(Node::START)) {
    story_.saveEvent({{"kind", "chapter_reached"}, {"chapter_id", 1}});
    saveInStep(node, passed(node, Node::FINISHED));
  } else if (oneOf(node->type, FINISHED_WHEN_PASSED)) {
    // TEXTSTATUS is not in this table and is excluded from the fallback below, so such a node is
    // passed without a change of its status.
    saveInStep(node, passed(node, Node::FINISHED));
  } else if (!node->is(Node::TEXTSTATUS)) {
    // A type this game does not know is passed like a message, so the story goes on.
    app.log(fw::str("NodesModel: node ", node->id, " has the unknown type \"", node->type, "\""),
            fw::LogLevel::Warning);
    saveInStep(node, passed(node, Node::FINISHED));
  }
  return true;
}

// One of several alternatives is taken, and the others must not stay current. In a set of 5, 6 and
// 7 with 6 chosen, 6 becomes "chosen" while 5 and 7 become "finished".
void NodesModel::markAmongCurrent(const NodePtr& chosen) {
  bool inSet = false;
  for (const NodePtr& node : currentNodes_) {
    inSet |= node == chosen;
    saveInStep(node, passed(node, node == chosen ? Node::CHOSEN : Node::FINISHED));
  }
  // Covers a walk that started with an empty current set, where the loop above had nothing to
  // mark.
  if (!inSet) saveInStep(chosen, passed(chosen, Node::CHOSEN));
}

nlohmann::json NodesModel::passed(const NodePtr& node, const char* status) const {
  nlohmann::json values = {{"status", status}};
  // A node that became current without the walk (the start node of a new game, the restart of a
  // chapter, a node a content update opened) has no chat type yet; without one the history
  // would never show it.
  if (node->chat_type_id == 0) values["chat_type_id"] = activeChatTypeId();
  return values;
}

// The number becomes the sort value of the nodes reached next. Without a settings model it is 0
// and nothing is counted.
int64_t NodesModel::raiseStepCounter() {
  SettingsModel* settings = app.settingsModel();
  if (!settings) return 0;
  const int64_t step = settings->getSettingInt("node_sort") + 1;
  if (step_) {
    settings->setCached("node_sort", step);  // stored with the step
    step_->counted = true;
  } else {
    settings->setSetting("node_sort", step);
  }
  return step;
}

// Makes the stored successors the current set and decides how the step goes on. The first node,
// which has the lowest id because existingIds sorts its rows, speaks for the whole set: a chapter
// end or condition is walked through, while other types are opened, dated and delivered.
void NodesModel::onSuccessors(const NodePtr& from, std::optional<DBRows> rows,
                              const std::vector<int64_t>& successors, int64_t step,
                              Pending pending) {
  if (!rows) {
    app.log(fw::str("NodesModel: the successors of node ", from->id,
                    " cannot be read; the story rests there"),
            fw::LogLevel::Error);
    endStep(false);
    return;
  }
  setCurrentNodes(*rows);
  // Distinct ids are compared, since a successor named twice comes back once. Successors 4, 4 and
  // 9 with two rows found are complete and cause no warning.
  if (currentNodes_.size() <
      std::unordered_set<int64_t>(successors.begin(), successors.end()).size()) {
    app.log(fw::str("NodesModel: node ", from->id, " names successors (", idList(successors),
                    ") of which only ", currentNodes_.size(), " exist"),
            fw::LogLevel::Warning);
  }
  // None of the named successors exists, so nothing lies ahead that a reminder could call the
  // player back to.
  if (currentNodes_.empty()) {
    cancelNotifications();
    endStep(false);
    return;
  }
  const NodePtr first = currentNodes_.front();
  const int64_t chatType = activeChatTypeId();
  // The whole set shares one step number. getCurrentNode sorts by it and then by id, so after a
  // restart the siblings come back together and in the same order.
  for (const NodePtr& node : currentNodes_) {
    if (node == first) {
      saveInStep(node, {{"sort", step}, {"chat_type_id", chatType}});
    } else {
      saveInStep(node, {{"sort", step}});
    }
  }
  if (first->is(Node::SOCIAL)) story_.saveEvent({{"kind", "social_reached"}});
  if (first->is(Node::GAMEOVER)) {
    cancelNotifications();
    story_.saveEvent({{"kind", "gameover_reached"}});
  }
  Pending next{pending.cb, pending.chain + 1};
  if (first->is(Node::CHAPTEREND)) {
    // Opened before it is known whether the story goes on. Without successors the node stays open
    // and getCurrentNode finds it again at the next start; with successors the next walk marks it
    // "finished" within the same transaction.
    saveInStep(first, {{"chat_type_id", chatType}, {"status", Node::OPEN}});
    if (first->children().empty()) {
      if (ChatController* controller = story_.chatController()) controller->showEndScreen(true);
      endStep(false);
      return;
    }
    walk(first, next, false);
    return;
  }
  if (first->is(Node::CONDITION)) {
    // Conditions are not shown to the player. The walk continues from the one that applies, and
    // passNode marks its siblings as passed.
    walk(pickCondition(currentNodes_), next, false);
    return;
  }
  for (const NodePtr& node : currentNodes_) {
    // Both states count as current in the query of getCurrentNode; "waiting" sets apart the nodes
    // that have a busy time to sit out first.
    const char* status = node->seconds("delay_busy") > 0 ? Node::WAITING : Node::OPEN;
    saveInStep(node, {{"status", status}, {"chat_type_id", chatType}});
  }
  // The step stays open here. Dating, and planning reminders where needed, lead on to deliver,
  // which stores and closes it.
  setNodeDates(first);
}

// The common end of dating and of planning reminders. If no step is open, which is possible when
// resetCurrentNotification leads here, endStep skips the storing and hands the set over directly.
void NodesModel::deliver() {
  endStep(true);
}

void NodesModel::handOver() {
  // A copy, because the callback may start the next walk, which replaces currentNodes_ while the
  // list is still in use.
  const NodeList set = currentNodes_;
  if (startCallback_) {
    // The start callback goes first, serves once and sends no MESSAGE_RECEIVED, since the set was
    // already reached earlier. It is cleared before the call so that a delivery caused by the
    // callback itself does not run it again.
    Delivery cb = std::move(startCallback_);
    startCallback_ = nullptr;
    cb(set);
    return;
  }
  if (deliveryCallback_) {
    dispatchEventWith(MESSAGE_RECEIVED);
    Delivery cb = deliveryCallback_;  // the callback may start the next walk, which replaces it
    cb(set);
  }
}

// Lists the ids ahead of a node up to the point where the player must act or the story ends.
// Several successors are first collected as siblings and then judged together. If 1 leads to 2,
// and 2 to the decisions 3 and 4, the path is 1, 2, 4, 3. With startAnew false the call continues
// the path and sibling state left by the one before.
std::vector<int64_t> NodesModel::getNodePath(int64_t id, bool startAnew) {
  if (startAnew) {
    path_.clear();
    collecting_ = false;
    siblingsLeft_.clear();
    siblingsCollected_.clear();
  }
  std::unordered_set<int64_t> seen(path_.begin(), path_.end());
  std::optional<int64_t> next = id;
  while (next) {
    NodePtr node = getNodeById(*next);
    next.reset();
    if (!node) break;
    if (collecting_) {
      siblingsCollected_.push_back(node);
      if (!siblingsLeft_.empty()) {
        next = siblingsLeft_.back();  // siblings are visited from the last to the first
        siblingsLeft_.pop_back();
        continue;
      }
      collecting_ = false;
      if (siblingsCollected_.front()->is(Node::CONDITION)) {
        // The branch the walk will take, by the walk's own rule.
        NodePtr picked = pickCondition(siblingsCollected_);
        siblingsCollected_.clear();  // a later set of siblings is collected on its own
        if (!seen.insert(picked->id).second) break;
        path_.push_back(picked->id);
        const std::vector<int64_t> children = picked->children();
        if (!children.empty()) next = children.front();
      } else {
        // next stays empty here, so the path ends with this set. Its members are all included,
        // from the last to the first.
        for (const NodePtr& sibling : siblingsCollected_) path_.push_back(sibling->id);
        siblingsCollected_.clear();
      }
      continue;
    }
    // A story that loops back without a stop on the way ends its path where it closes.
    if (!seen.insert(node->id).second) break;
    path_.push_back(node->id);
    // The stopping node is itself part of the path, because it needs a date and reminders are tied
    // to it.
    if (node->is(Node::INPUT) || node->is(Node::CHATTYPE) ||
        (node->is(Node::DELAY) && node->flag("is_stop"))) {
      break;
    }
    const std::vector<int64_t> children = node->children();
    if (children.empty()) break;
    if (children.size() == 1) {
      next = children.front();
      continue;
    }
    collecting_ = true;
    siblingsCollected_.clear();
    siblingsLeft_ = children;
    next = siblingsLeft_.back();
    siblingsLeft_.pop_back();
  }
  return path_;
}

// Closes the current set, resets the chapter in memory and in the table, and opens the restart
// node as a new step. The restart waits for the reply to the reset; if it ran earlier, the reset
// could close the node again should it belong to those chapters.
void NodesModel::rewindChapter() {
  if (SettingsModel* settings = app.settingsModel()) settings->setSetting("chat_fade", 1);
  for (const NodePtr& node : currentNodes_) saveNode(node, {{"status", Node::CLOSED}});
  // The cached nodes take the reset as well, so the replayed chapter is dated and waited anew
  // in this run too, just as it is after a restart.
  for (const NodePtr& node : nodes_) {
    // These are the chapters of the statement below. Both places have to change together, or cache
    // and table would disagree about what was reset.
    if (node->chapter_id == 29 || node->chapter_id == 30) {
      node->status = Node::CLOSED;
      node->date_start = -1;
    }
  }
  app.db().exec(
      "UPDATE nodes SET status = 'closed', date_start = -1 WHERE chapter_id IN (29, 30)",
      lifetime.wrap([this](std::optional<int64_t> result) {
        if (!result) app.log("NodesModel: chapter 29 could not be reset", fw::LogLevel::Error);
        NodePtr restart = getNodeById(REWIND_NODE_ID);
        if (!restart) {
          app.log(
              fw::str("NodesModel: the chapter restart node ", REWIND_NODE_ID, " does not exist"),
              fw::LogLevel::Error);
          return;
        }
        // The replay is the newest step, as every set the walk makes current is: a
        // check after a crash (and the history) can rely on the highest number.
        SettingsModel* settings = app.settingsModel();
        const int64_t step = settings ? settings->getSettingInt("node_sort") + 1 : restart->sort;
        if (settings) settings->setSetting("node_sort", step);
        // The restart node must be in the table before getCurrentNode is called, because that
        // method looks for open nodes there and not in the cache.
        saveNode(restart, {{"status", Node::OPEN}, {"sort", step}}, [this] {
          if (ChatController* controller = story_.chatController()) {
            getCurrentNode(controller->receiver());
          }
        });
      }));
}

// --- Variables and conditions ----------------------------------------------------------------

NodePtr NodesModel::resolveCondition(const NodeList& conditions) const {
  VariablesModel* variables = story_.variablesModel();
  // The first condition that holds wins, so the order of the list matters. One that tests an
  // unknown variable is logged and skipped as if it did not hold; null means that none holds.
  for (const NodePtr& condition : conditions) {
    if (!condition) continue;
    VariablePtr variable =
        variables ? variables->getVariableById(condition->field("variable_id")) : nullptr;
    if (!variable) {
      app.log(fw::str("NodesModel: condition ", condition->id, " tests variable ",
                      condition->field("variable_id").dump(), ", which does not exist"),
              fw::LogLevel::Warning);
      continue;
    }
    if (VariableRules::holds(variable->value, condition->text("condition_type"),
                             condition->field("condition_value"))) {
      return condition;
    }
  }
  return nullptr;
}

// Used by both the walk and getNodePath, so the dated path follows the branch that will be played.
// For conditions 12, 8 and 10, of which 10 and 12 hold, it picks 10; if none holds it falls back
// to 8, so the story does not get stuck. The list must hold at least one node and no null. It is
// passed by value, so sorting leaves the caller's order alone.
NodePtr NodesModel::pickCondition(NodeList conditions) const {
  std::sort(conditions.begin(), conditions.end(),
            [](const NodePtr& a, const NodePtr& b) { return a->id < b->id; });
  NodePtr picked = resolveCondition(conditions);
  return picked ? picked : conditions.front();
}

// Changes the variables in memory and returns them; saving is up to the caller. A missing list
// means the decision changes nothing and is not reported, while any other value that is no list is
// logged.
std::vector<VariablePtr> NodesModel::applyDecision(const NodePtr& decision) {
  std::vector<VariablePtr> changed;
  if (!decision) return changed;
  const nlohmann::json& changes = decision->field("variables");
  if (!changes.is_array()) {
    if (!changes.is_null()) {
      app.log(fw::str("NodesModel: decision ", decision->id, " has variables that are no list"),
              fw::LogLevel::Warning);
    }
    return changed;
  }
  VariablesModel* variables = story_.variablesModel();
  for (const nlohmann::json& change : changes) {
    const nlohmann::json& id = Values::member(change, "variable_id");
    VariablePtr variable = variables ? variables->getVariableById(id) : nullptr;
    if (!variable) {
      app.log(fw::str("NodesModel: decision ", decision->id, " changes variable ", id.dump(),
                      ", which does not exist"),
              fw::LogLevel::Warning);
      continue;
    }
    // The changes apply in list order, each to the value left by the one before. A variable named
    // twice is changed twice and also appears twice in the result.
    variable->value = VariableRules::applyChange(
        variable->value, Values::toText(Values::member(change, "change_type")),
        Values::member(change, "change_val"));
    changed.push_back(variable);
  }
  return changed;
}

// Saves each variable by itself, in contrast to answerDecision, which stores the variables
// together with the choice.
void NodesModel::resolveDecision(const NodePtr& decision) {
  VariablesModel* variables = story_.variablesModel();
  for (const VariablePtr& variable : applyDecision(decision)) variables->saveVariable(variable);
}

// Puts the changed variables and the statuses of the decision set into one transaction, so a
// restart finds either the whole answer or none of it. It opens no step; when the walk later goes
// on from this decision, markAmongCurrent sets the same statuses again.
void NodesModel::answerDecision(const NodePtr& decision) {
  if (!decision) return;
  std::vector<DBSql> writes;
  for (const VariablePtr& variable : applyDecision(decision)) {
    writes.push_back(VariablesModel::saveStatement(*variable));
  }
  bool inSet = false;
  for (const NodePtr& node : currentNodes_) {
    inSet |= node == decision;
    if (auto write =
            writeColumns(node, passed(node, node == decision ? Node::CHOSEN : Node::FINISHED)))
      writes.push_back(std::move(*write));
  }
  if (!inSet) {
    if (auto write = writeColumns(decision, passed(decision, Node::CHOSEN)))
      writes.push_back(std::move(*write));
  }
  answered_ = decision;
  store(std::move(writes), [] {});
}

// --- Real-time delays ------------------------------------------------------------------------

int64_t NodesModel::getWritingDelay(const Node& node) const {
  // For texts a positive delay_writing only switches the calculation on: the time then comes from
  // the length of the shown text, unless that is empty. Other types use the given seconds. The
  // limits apply at the end, so the result does not fall below WRITING_DELAY_MIN even for a node
  // without writing time.
  int64_t raw = 0;
  const double writing = node.seconds("delay_writing");
  if (writing > 0) {
    raw = static_cast<int64_t>(writing * 1000);
    if (node.is(Node::TEXT) || node.is(Node::TEXTUSER) || node.is(Node::TEXTSTATUS)) {
      LanguageModel* lang = story_.langModel();
      // Measures the translated text, so the same node can take longer to write in one language
      // than in another. Without a language model the id itself is measured.
      const std::string shown = lang ? lang->getLang(node.text("text_id")) : node.text("text_id");
      if (!shown.empty()) raw = static_cast<int64_t>(utf8Length(shown)) * WRITING_DELAY_MULT;
    }
  }
  return std::clamp(raw, WRITING_DELAY_MIN, WRITING_DELAY_MAX);
}

int64_t NodesModel::getBusyTime(const Node& node) const {
  SettingsModel* settings = app.settingsModel();
  return busyTimeFor(node.seconds("delay_busy"), settings ? settings->getDelayBonus() : 1,
                     story_.waitingMultiplier());
}

// Returns milliseconds. 45 seconds at a bonus of 0.5 give 22.5, rounded to 23, so 23000. From 60
// given seconds on, the multiplier adds a share on top: 100 seconds at a bonus of 1.5 and a
// multiplier of 0.5 give 150000 + 75000 = 225000. The limit looks at the given seconds, before the
// bonus.
int64_t NodesModel::busyTimeFor(double busySeconds, double bonus, double waitingMultiplier) {
  const int64_t ms = roundHalfUp(busySeconds * bonus) * 1000;
  if (busySeconds < 60) return ms;
  return ms + roundHalfUp(static_cast<double>(ms) * waitingMultiplier);
}

void NodesModel::setNodeDates(const NodePtr& node) {
  if (!node || node->date_start > -1) {
    deliver();  // dated before: the stamps stand, even when the path ahead has changed
    return;
  }
  // The path starts at the front of the set alone; the siblings of that node are not followed from
  // here.
  const std::vector<int64_t> path = getNodePath(node->id, true);
  existingIds(path, lifetime.wrap([this, path](std::optional<DBRows> rows) {
    if (!rows) {
      app.log("NodesModel: the path ahead cannot be read; it stays undated", fw::LogLevel::Error);
      deliver();
      return;
    }
    // existingIds answers in id order, but dating needs the order of play. The rows therefore
    // serve as a lookup, and the loop below runs over the path.
    std::unordered_set<int64_t> stored;
    for (const DBRow& row : *rows) stored.insert(Values::toInteger(Values::member(row, "id"), -1));
    NodeList dated;
    for (int64_t id : path) {
      if (!stored.count(id)) continue;
      if (NodePtr found = getNodeById(id)) dated.push_back(std::move(found));
    }
    datePath(dated);
  }));
}

// Plays the path ahead on paper: each node is stamped with the moment it is due, and the cursor
// then moves on by the time the node takes. At a bonus of 1, a text with 2000 ms of writing and 5
// busy seconds starts at T, and the next node at T + 7000. Afterwards the cursor is the moment
// from which the reminders are counted.
void NodesModel::datePath(const NodeList& path) {
  int64_t cursor = app.loop().clock().epochMs();
  int64_t previousWriting = 0;
  bool stop = false;
  NodePtr stopNode;
  int64_t reminderChatType = -1;
  for (const NodePtr& node : path) {
    const bool waitsForPlayer =
        node->is(Node::DECISION) || node->is(Node::INPUT) || node->is(Node::CHATTYPE);
    // After the first stop the loop goes on only for nodes that wait for the player, so the
    // remaining members of a decision set are dated as well.
    if (stop && !waitsForPlayer) break;
    if (waitsForPlayer || node->flag("is_stop")) {
      stop = true;
      stopNode = node;  // of a decision set the last in path order
    }
    saveInStep(node, {{"date_start", cursor}});
    if (node->isTextLike()) {
      const int64_t writing = getWritingDelay(*node);
      // Of two neighbouring texts the longer writing time counts. After a text of 3000 ms, one of
      // 2000 ms still moves the cursor by 3000. A node of another kind in between resets this.
      cursor += std::max(previousWriting, writing);
      previousWriting = writing;
    } else {
      previousWriting = 0;
      // The path ends at this change of chat type, so the reminders should carry the sender of the
      // new chat. A value of -1 leaves them with the active one.
      if (node->is(Node::CHATTYPE))
        reminderChatType = Values::toInteger(node->field("type_id"), -1);
    }
    if (node->has("delay_busy")) cursor += getBusyTime(*node);
    // One millisecond, so that the next node is dated after the start node and not at the same
    // moment.
    if (node->is(Node::START)) cursor += 1;
    // A sound takes up time only if its loop field is present and false. One that loops, or does
    // not say, plays alongside the following nodes and leaves the cursor alone.
    if (node->is(Node::SOUND) && node->has("loop") && !node->flag("loop")) {
      const int64_t length = story_.soundLengthMs(node->text("filename"));
      if (length > 0) cursor += length;
    }
  }
  const NodePtr first = currentNodes_.empty() ? nullptr : currentNodes_.front();
  // Reminders make sense where the story will stand still at a stop. Exactly one of the two
  // branches may deliver: setNotifications does so itself on each of its ways out.
  if ((!first || !first->is(Node::GAMEOVER)) && stopNode && setting("push_auth") == "authorized") {
    setNotifications(stopNode, reminderChatType, cursor);
  } else {
    deliver();
  }
}

int64_t NodesModel::getSkipCosts(int64_t remainingMs) const {
  SettingsModel* settings = app.settingsModel();
  return skipCostsFor(remainingMs, settings ? settings->getSettingInt("skipcosts_multiplier") : 0,
                      settings ? settings->getSettingInt("skipcosts_max") : 0);
}

// Below 30 seconds the price is the plain multiplier, without the upper limit. Above that it grows
// per half minute: 100 seconds are 3.33, rounded to 3, and cost 6 at a multiplier of 2, capped at
// most. The product is a double, so a long wait cannot overflow before the cap applies.
int64_t NodesModel::skipCostsFor(int64_t remainingMs, int64_t multiplier, int64_t most) {
  const double seconds = static_cast<double>(remainingMs) / 1000;
  if (seconds < 30) return multiplier;
  const double halfMinutes = std::floor(seconds / 30 + 0.5);
  const double price = std::floor(static_cast<double>(multiplier) * halfMinutes + 0.5);
  return static_cast<int64_t>(std::min(static_cast<double>(most), price));
}

// --- Reminders -------------------------------------------------------------------------------

void NodesModel::setNotifications(const NodePtr& node, int64_t chatTypeId, int64_t endMoment) {
  NotificationsModel* notifications = story_.notificationsModel();
  // Without permission or support the player still has to get the messages, so this exit delivers
  // like the normal end below.
  if (!node || node->is(Node::GAMEOVER) || setting("push_auth") != "authorized" || !notifications ||
      !notifications->isSupported() ||
      notifications->authStatus() != fw::NotificationAuth::Authorized) {
    deliver();
    return;
  }
  notifications->cancelNotifications();
  ChatTypePtr chatType = story_.activeChatType();
  if (chatTypeId != -1) {
    ChatTypesModel* types = story_.chatTypesModel();
    ChatTypePtr named = types ? types->getTypeById(chatTypeId) : nullptr;
    if (named) {
      chatType = named;
    } else {
      app.log(fw::str("NodesModel: chat type ", chatTypeId,
                      " does not exist; reminders come from the active one"),
              fw::LogLevel::Warning);
    }
  }
  const std::string sender = chatType ? chatType->username_left : "";
  // Seconds from now to the end of the dated path. If that moment has passed, the value is
  // negative: without quiet hours, -100 leads to -100, 800, 4400 and so on, and the loop below
  // leaves out the first.
  int64_t delay = roundHalfUp(static_cast<double>(endMoment - app.loop().clock().epochMs()) / 1000);
  VariablesModel* variables = story_.variablesModel();
  VariablePtr user = variables ? variables->getVariableByName("username") : nullptr;
  const std::string name = user ? Values::toText(user->value) : "";
  const bool german = setting("language") == "de";
  const std::vector<int64_t>& steps = notificationSteps();
  const int64_t now = app.loop().clock().epochMs();
  std::vector<int64_t> delays;
  // Turns the steps into delays from now, each added to the one before: a first delay of 600 gives
  // 600, 1500, 5100, 48300 and so on.
  for (int64_t step : steps) delays.push_back((delays.empty() ? delay : delays.back()) + step);
  if (story_.quietHours()) {
    std::vector<int64_t> moments;
    for (int64_t d : delays) moments.push_back(now + d * 1000);
    // The result is read by index, so it must hold one moment per reminder in the same order. A
    // negative moment means that the reminder is dropped, and the others keep their index, which
    // also sets their id and text.
    moments = QuietHours::shape(moments);
    for (size_t i = 0; i < delays.size(); ++i) {
      delays[i] = moments[i] < 0 ? -1 : roundHalfUp(static_cast<double>(moments[i] - now) / 1000);
    }
  }
  for (size_t i = 0; i < steps.size(); ++i) {
    if (delays[i] < 0) continue;  // kept out of the night or of a full day
    // The seven ids run from node->id to node->id + 6 and can coincide with those of neighbouring
    // nodes, so the earlier reminders have to be cancelled before new ones are planned.
    notifications->sendNotification(node->id + static_cast<int64_t>(i), sender, sender,
                                    reminderText(i, name, german),
                                    nlohmann::json{{"node_id", node->id}}, std::nullopt, delays[i]);
  }
  deliver();
}

std::string NodesModel::reminderText(size_t step, const std::string& name, bool german) const {
  const std::vector<ReminderText>& table =
      notificationSteps()[step] < 43200 ? notificationTextsNew() : notificationTextsOld();
  // Without a name the slot could not be filled, so the first entry is used, which has none.
  if (name.empty()) return german ? table.front().de : table.front().en;
  const ReminderText& entry =
      table[static_cast<size_t>(randomRange(0, static_cast<int64_t>(table.size()) - 1))];
  std::string text = german ? entry.de : entry.en;
  const std::string slot = "%username%";
  // The search resumes behind the inserted name. If it started over, a name that itself contains
  // %username% would be replaced without end.
  for (size_t at = text.find(slot); at != std::string::npos;
       at = text.find(slot, at + name.size())) {
    text.replace(at, slot.size(), name);
  }
  return text;
}

void NodesModel::resetCurrentNotification() {
  NotificationsModel* notifications = story_.notificationsModel();
  if (setting("push_auth") != "authorized" || !notifications || !notifications->isSupported() ||
      notifications->authStatus() != fw::NotificationAuth::Authorized) {
    deliver();
    return;
  }
  // Plans the reminders anew from the stored dates instead of dating the path again. If the table
  // has no usable row, the method ends without reminders and without a delivery.
  notifications->cancelNotifications();
  app.db().query(
      "SELECT id, status, date_start, payload FROM nodes WHERE status IN ('closed', 'waiting') "
      "ORDER BY date_start DESC LIMIT 1",
      lifetime.wrap([this](std::optional<DBRows> rows) {
        if (!rows || rows->empty()) return;
        const DBRow& row = rows->front();
        NodePtr node = getNodeById(Values::toInteger(Values::member(row, "id"), -1));
        const int64_t dateStart = Values::toInteger(Values::member(row, "date_start"), -1);
        if (!node || dateStart < 0) return;  // nothing ahead is dated
        // date_start is the moment the node begins, so its busy time is added to get the end of
        // the wait. -1 as chat type makes the reminders come from the active chat.
        const int64_t end = dateStart + (node->has("delay_busy") ? getBusyTime(*node) : 0);
        setNotifications(node, -1, end);
      }));
}

// --- Helpers ---------------------------------------------------------------------------------

std::string NodesModel::setting(const std::string& key) const {
  SettingsModel* settings = app.settingsModel();
  // Without a settings model the answer is empty text, which the callers here read as "not
  // authorized" and as a language other than German.
  return settings ? settings->getSettingText(key) : "";
}

// 0 stands for no chat type. passed treats 0 in a node the same way and fills in the active type
// as soon as there is one.
int64_t NodesModel::activeChatTypeId() const {
  ChatTypePtr type = story_.activeChatType();
  return type ? type->id : 0;
}

void NodesModel::cancelNotifications() {
  if (NotificationsModel* notifications = story_.notificationsModel()) {
    notifications->cancelNotifications();
  }
}

// Asks the table which of these ids exist and returns their rows in id order; onSuccessors depends
// on that order. 1200 ids are asked in chunks of 500, 500 and 200. The first chunk that fails ends
// the lookup with nullopt, and rows found up to then are dropped.
void NodesModel::existingIds(std::vector<int64_t> ids,
                             std::function<void(std::optional<DBRows>)> cb) {
  struct Lookup {
    std::vector<int64_t> ids;
    // Index of the first id that has not been asked for yet; the lookup is complete when it
    // reaches the size of ids.
    size_t next = 0;
    DBRows found;
    std::function<void(std::optional<DBRows>)> cb;
  };
  auto lookup = std::make_shared<Lookup>();
  lookup->ids = std::move(ids);
  lookup->cb = std::move(cb);
  // One chunk after another, each asked when the one before has answered.
  auto askNext = std::make_shared<std::function<void()>>();
  *askNext = [this, lookup, weakAsk = std::weak_ptr<std::function<void()>>(askNext)] {
    if (lookup->next >= lookup->ids.size()) {
      // Each chunk arrives sorted, but the chunks follow the order in which the ids were given, so
      // the joined list has to be sorted again.
      std::sort(lookup->found.begin(), lookup->found.end(), [](const DBRow& a, const DBRow& b) {
        return Values::toInteger(Values::member(a, "id")) <
               Values::toInteger(Values::member(b, "id"));
      });
      lookup->cb(std::move(lookup->found));
      return;
    }
    const size_t count = std::min(IDS_PER_QUERY, lookup->ids.size() - lookup->next);
    DBParams params = DBParams::array();
    for (size_t i = 0; i < count; ++i) params.push_back(lookup->ids[lookup->next + i]);
    lookup->next += count;
    // The function holds only a weak reference to itself, because a strong one would keep it alive
    // for ever. The pending query holds the strong one, so the function lives as long as an answer
    // is outstanding.
    auto ask = weakAsk.lock();
    app.db().query("SELECT id FROM nodes WHERE id IN (" + placeholders(count) + ") ORDER BY id",
                   std::move(params), lifetime.wrap([lookup, ask](std::optional<DBRows> rows) {
                     if (!rows) {
                       lookup->cb(std::nullopt);
                       return;
                     }
                     for (DBRow& row : *rows) lookup->found.push_back(std::move(row));
                     (*ask)();
                   }));
  };
  // No ids means no query: cb gets an empty list before this call returns, so callers must be
  // ready for an immediate answer.
  if (lookup->ids.empty()) {
    lookup->cb(DBRows{});
    return;
  }
  (*askNext)();
}

}  // namespace vedra
