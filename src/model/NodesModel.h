#pragma once
// The story graph and the walk through it. Every node of `nodes` is held in memory; the
// position in the story lies in the rows themselves (status, step number, time stamp), so the
// game resumes from the database after every restart. The walk passes a played node, makes its
// successors current, dates the predicted path ahead with writing and busy times, schedules the
// reminders for the next point where the player must act, and delivers the current set to the
// chat controller. UI thread only.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/MainModel.h"
#include "model/Node.h"
#include "model/StoryHost.h"
#include "model/Variable.h"
#include "utils/connection/local/DBTypes.h"

namespace vedra {

class NodesModel : public MainModel {
 public:
  static constexpr const char* MESSAGE_RECEIVED = "messageReceived";
  static constexpr const char* MESSAGE_WAS_READ = "messageWasRead";

  static constexpr int64_t WRITING_DELAY_MULT = 70;  // ms of writing per character
  static constexpr int64_t WRITING_DELAY_MIN = 3500;
  static constexpr int64_t WRITING_DELAY_MAX = 6000;
  static constexpr int64_t LEAST_TIMER = 300;  // no writing or busy timer is shorter

  static constexpr int64_t REWIND_NODE_ID = 2429;    // where a rewound chapter 29 starts again
  static constexpr int64_t STORAGE_RETRY_MS = 2000;  // real ms between tries to store a failed step

  // Seconds between the reminders of one series, added one after the other.
  static const std::vector<int64_t>& notificationSteps();
  struct ReminderText {
    const char* de;
    const char* en;
  };
  // Texts of the reminders less than half a day apart, and of the later ones.
  static const std::vector<ReminderText>& notificationTextsNew();
  static const std::vector<ReminderText>& notificationTextsOld();

  using Delivery = std::function<void(const NodeList& currentNodes)>;
  using Done = std::function<void()>;

  // Loads every node ordered by step number, chapter and id, and announces INIT. Rows that
  // cannot be used as they are (a payload that is no JSON object, successors that are no ids,
  // absurd delays) are logged once here and kept with what could be read.
  explicit NodesModel(StoryHost& host);

  void init(std::optional<DBRows> rows);
  // A node for every row (in order), payloads parsed; the problems of each in problems. Large
  // stories are converted on several threads.
  static NodeList nodesFromRows(const DBRows& rows, std::vector<std::string>& problems);

  // --- Nodes ---------------------------------------------------------------------------------
  const NodeList& nodes() const { return nodes_; }
  // The set the walk made current last; its first node is the one being played.
  const NodeList& currentNodes() const { return currentNodes_; }
  NodePtr getNodeById(int64_t id) const;
  // The first node, in the order of nodes(), that is "open" or "waiting".
  NodePtr getCurrentNodeCached() const;
  // The node reached last: the finished node (or chosen decision) with the greatest step number,
  // the first of them in the order of nodes().
  NodePtr getLatestNodeCached() const;
  // Reads the current nodes from the table (newest step first), dates the first and delivers
  // the set once to cb. Nothing happens, and cb is not called, when no node is current.
  void getCurrentNode(Delivery cb);
  // The current set becomes the cached nodes of the rows' ids, in order; unknown ids are skipped.
  void setCurrentNodes(const DBRows& rows);
  // The history: played nodes of the active chat type that the chat shows again, in the order
  // they were played. Given as the cached nodes of the rows (nullopt when the read failed).
  void getFinishedNodes(std::function<void(std::optional<NodeList>)> cb);
  // Writes exactly the given columns of the node's row (bound parameters) and sets them on the
  // node. Names that are no column of `nodes` are refused and logged. done runs when the write
  // has finished, whether it worked or not (a failure is logged; memory stays authoritative).
  void saveNode(const NodePtr& node, const nlohmann::json& values, Done done = {});
  // Merges the rows a content update wrote with this `modified` stamp: new ids are appended,
  // known ids take the row when its stamp is later. done runs afterwards.
  void syncNodesFrom(const std::string& stamp, Done done = {});
  // Marks the node and every finished, unread text and picture read (each saved), then
  // announces MESSAGE_WAS_READ.
  void setMessageRead(const NodePtr& node);

  // --- The walk ------------------------------------------------------------------------------
  // Passes node (unless fetchOnly) and makes its successors current; they are delivered to cb.
  // Chapter ends and conditions on the way are passed within the same step. Everything a step
  // changes is stored in one transaction before its set is delivered, so the story never runs
  // ahead of what the file holds; while the file refuses writes the step is tried again every
  // STORAGE_RETRY_MS and the player is told once. One step at a time: a request while a step is
  // under way, or for a node that is not current, is a repeat and changes nothing.
  void getNextNode(const NodePtr& node, Delivery cb, bool fetchOnly = false);
  // A step (or the dating of the current set at start) is under way: its set is not delivered.
  bool stepInFlight() const { return step_.has_value(); }
  // No step under way and no answer waiting for its step: a story without a current node has
  // stopped between two nodes.
  bool isResting() const { return !step_ && !answered_; }
  // The predicted path from the node up to the next point where the player or the app has to
  // act. The look-ahead state is kept between calls unless startAnew.
  std::vector<int64_t> getNodePath(int64_t id, bool startAnew = true);
  // Starts chapter 29 again at its first node; the current nodes are then delivered once to the
  // chat controller. The replayed chapter's nodes lose their time stamps, so its waits are
  // waited again.
  void rewindChapter();

  // --- Variables and conditions --------------------------------------------------------------
  // The first condition, in the given order, whose test holds; null when none holds.
  NodePtr resolveCondition(const NodeList& conditions) const;
  // Applies the decision's variable changes, each saved.
  void resolveDecision(const NodePtr& decision);
  // The player's answer: the decision's variable changes are applied, it becomes "chosen" and
  // its siblings "finished", all stored in one transaction. The walk goes on from it later; a
  // restart in between goes on from the stored answer (the stalled-story check).
  void answerDecision(const NodePtr& decision);

  // --- Real-time delays ----------------------------------------------------------------------
  // The writing time of a node in ms: from the text's length or `delay_writing`, held to
  // WRITING_DELAY_MIN .. WRITING_DELAY_MAX.
  int64_t getWritingDelay(const Node& node) const;
  // The busy time of a node in ms: `delay_busy` with the delay bonus, in whole seconds.
  int64_t getBusyTime(const Node& node) const;
  // The same rule on plain values, for tools that walk a story without a running game.
  static int64_t busyTimeFor(double busySeconds, double bonus, double waitingMultiplier);
  // Dates the node and the path ahead of it (unless it has a time stamp), then schedules the
  // reminders or delivers the current set.
  void setNodeDates(const NodePtr& node);
  // Skipcoins for skipping a wait with that many ms left (-1: no countdown).
  int64_t getSkipCosts(int64_t remainingMs) const;
  static int64_t skipCostsFor(int64_t remainingMs, int64_t multiplier, int64_t most);

  // --- Reminders -----------------------------------------------------------------------------
  // Schedules the reminder series for a node at which the player will have to act, due to end
  // at endMoment (ms since the epoch); chatTypeId -1 means the active chat type. Ends with the
  // delivery of the current set.
  void setNotifications(const NodePtr& node, int64_t chatTypeId, int64_t endMoment);
  // Schedules the series anew for the latest dated node ahead (after the player allowed
  // reminders); ends with the delivery of the current set.
  void resetCurrentNotification();

 private:
  struct Pending {  // one walk in progress
    Delivery cb;
    int chain = 0;  // nodes passed automatically within this step (chapter ends, conditions)
  };

  struct Step {  // the writes of the step under way
    std::vector<DBSql> writes;
    bool counted = false;  // the step counter was raised: the settings row goes with it
  };

  std::string setting(const std::string& key) const;
  int64_t activeChatTypeId() const;
  // Sets the columns on the node and gives the statement that stores them (nullopt: nothing to
  // store).
  std::optional<DBSql> writeColumns(const NodePtr& node, const nlohmann::json& values);
  // saveNode, or within a step a write that waits for the step's transaction.
  void saveInStep(const NodePtr& node, const nlohmann::json& values);
  // Stores the step's writes; the set is then handed over when deliverAfter.
  void endStep(bool deliverAfter);
  // One transaction; tried again until the file takes it. stored runs once it did.
  void store(std::vector<DBSql> writes, std::function<void()> stored);
  void storageFailed(const std::string& message);
  // The variables the decision changes, changed in memory.
  std::vector<VariablePtr> applyDecision(const NodePtr& decision);
  // The walk's rule for a set of conditions: in ascending id the first that holds, else the
  // lowest id.
  NodePtr pickCondition(NodeList conditions) const;
  void deliver();
  void handOver();
  void cancelNotifications();
  void walk(const NodePtr& node, Pending pending, bool fetchOnly);
  bool passNode(const NodePtr& node, const std::vector<int64_t>& successors);
  void markAmongCurrent(const NodePtr& chosen);
  // The columns a passed node is saved with.
  nlohmann::json passed(const NodePtr& node, const char* status) const;
  int64_t raiseStepCounter();
  void onSuccessors(const NodePtr& from, std::optional<DBRows> rows,
                    const std::vector<int64_t>& successors, int64_t step, Pending pending);
  void datePath(const NodeList& path);
  // Reads which of the ids exist in the table (in chunks within the engine's parameter limit)
  // and gives them in ascending order.
  void existingIds(std::vector<int64_t> ids, std::function<void(std::optional<DBRows>)> cb);
  std::string reminderText(size_t step, const std::string& name, bool german) const;

  NodeList nodes_;
  std::unordered_map<int64_t, NodePtr> byId_;
  NodeList currentNodes_;

  Delivery deliveryCallback_;  // set by every getNextNode
  Delivery startCallback_;     // set by getCurrentNode, used once
  std::optional<Step> step_;   // the step under way, until its writes are stored
  NodePtr answered_;           // an answer whose step has not started yet
  bool storageProblemTold_ = false;

  // Look-ahead state of getNodePath.
  std::vector<int64_t> path_;
  bool collecting_ = false;
  std::vector<int64_t> siblingsLeft_;
  NodeList siblingsCollected_;

  StoryHost& story_;
};

}  // namespace vedra
