/*
 * Drives the story engine on small prepared stories and checks the walk from node to node: loading
 * rows, picking branches, dating and pricing waits, and storing what was played. The usual course
 * is to patch the story's rows, start the game, call the model, let the world settle and compare
 * the cached nodes with the table. Start reads the rows into memory, so rows the model should see
 * from the beginning are patched before it. The early tests ask single methods; the later ones
 * mostly use Walk, which takes one step at a time and hands back the delivered set.
 */
#include "model/NodesModel.h"

#include <gtest/gtest.h>

#include "EngineGame.h"
#include "model/AchievementsModel.h"
#include "model/Values.h"
#include "model/VariablesModel.h"

namespace vedra {
namespace {

using enginetest::EngineGame;
using testdb::LogRecorder;

// A null node becomes -1, so a gap in a list shows up as a failed comparison instead of a crash.
std::vector<int64_t> ids(const NodeList& nodes) {
  std::vector<int64_t> out;
  for (const NodePtr& node : nodes) out.push_back(node ? node->id : -1);
  return out;
}

// Turns each event into "kind chapter_id", such as "chapter_reached 2"; an event without a chapter
// gives "null", as in "gameover_reached null".
std::vector<std::string> kinds(const std::vector<nlohmann::json>& events) {
  std::vector<std::string> out;
  for (const auto& event : events)
    out.push_back(event.value("kind", "") + " " +
                  event.value("chapter_id", nlohmann::json()).dump());
  return out;
}

TEST(NodesModel, LoadsTheStoryAndNamesTheRowsItCannotUseAsTheyAre) {
  EngineGame game("branches");
  // Three kinds of damage: JSON cut off in the middle, a successor with no row, and a negative
  // wait. None of them removes a node, so the count below stays at 22.
  game.patch(
      "UPDATE nodes SET payload = '{\"children\": [41, 42' WHERE id = 40;"
      "UPDATE nodes SET payload = '{\"children\": [999], \"text_id\": \"thanks\"}' WHERE id = 45;"
      "UPDATE nodes SET payload = '{\"delay_busy\": -3, \"children\": [47]}' WHERE id = 46;");
  LogRecorder log;
  game.start(false);
  EXPECT_EQ(game.nodes().nodes().size(), 22u);
  EXPECT_EQ(game.node(40)->type, "text");
  EXPECT_TRUE(game.node(40)->children().empty());  // kept, but the walk rests on it
  // The missing successor stays in the list and is merely reported; the walk finds out later which
  // successors exist.
  EXPECT_EQ(game.node(45)->children(), std::vector<int64_t>{999});
  EXPECT_EQ(game.nodes().getNodeById(12345), nullptr);
  EXPECT_TRUE(log.has("node 40: payload is not a JSON object"));
  EXPECT_TRUE(log.has("node 45 names successor 999, which does not exist"));
  EXPECT_TRUE(log.has("node 46: delay_busy -3 s is outside 0 .. one year"));
}

TEST(NodesModel, ALargeStoryIsConvertedLikeASmallOne) {
  DBRows rows;
  for (int64_t id = 1; id <= 10'000; ++id) {
    // 997 goes ten times into 10,000, so ten broken rows are scattered among the good ones and
    // show whether a failure spills over to its neighbours.
    const std::string payload = id % 997 == 0
                                    ? "{broken"
                                    : R"({"children":[)" + std::to_string(id + 1) +
                                          R"(],"delay_busy":)" + std::to_string(id % 90) + "}";
    rows.push_back({{"id", id},
                    {"type", "text"},
                    {"payload", payload},
                    {"status", "closed"},
                    {"sort", 0},
                    {"date_start", -1}});
  }
  std::vector<std::string> problems;
  // problems is filled in step with the rows: entry i describes nodes[i] and is empty when that
  // row was fine.
  const NodeList nodes = NodesModel::nodesFromRows(rows, problems);
  ASSERT_EQ(nodes.size(), rows.size());
  for (size_t i = 0; i < nodes.size(); ++i) {
    const int64_t id = static_cast<int64_t>(i) + 1;
    ASSERT_EQ(nodes[i]->id, id);
    if (id % 997 == 0) {
      EXPECT_EQ(problems[i], "payload is not a JSON object") << id;
      EXPECT_TRUE(nodes[i]->children().empty());
    } else {
      EXPECT_TRUE(problems[i].empty()) << id;
      EXPECT_EQ(nodes[i]->children(), std::vector<int64_t>{id + 1});
      EXPECT_EQ(nodes[i]->seconds("delay_busy"), id % 90);
    }
  }
}

TEST(NodesModel, FindsTheCurrentNodeAndTheNodeReachedLast) {
  struct Case {
    const char* state;
    int64_t current;  // 0: none
    int64_t latest;
  };
  // The first case is the untouched story, with 1185 current and nothing played. In the second, 40
  // and 45 share step 5 and 40 comes first, while 49 at step 6 does not count as reached last
  // because it is still open.
  const std::vector<Case> cases = {
      {"", 1185, 0},
      // Same greatest step: the first in the order of the nodes (step, chapter, id).
      {"UPDATE nodes SET status = 'finished', sort = 1 WHERE id = 1185;"
       "UPDATE nodes SET status = 'finished', sort = 5 WHERE id IN (45, 40);"
       "UPDATE nodes SET status = 'open', sort = 6 WHERE id = 49;",
       49, 40},
      // A chosen condition is never the node reached last; its finished sibling can be.
      {"UPDATE nodes SET status = 'finished', sort = 1 WHERE id = 1185;"
       "UPDATE nodes SET status = 'chosen', sort = 9 WHERE id = 43;"
       "UPDATE nodes SET status = 'finished', sort = 9 WHERE id = 44;",
       0, 44},
      // Of decisions only the chosen one counts.
      {"UPDATE nodes SET status = 'finished', sort = 1 WHERE id = 1185;"
       "UPDATE nodes SET status = 'finished', sort = 4 WHERE id = 42;"
       "UPDATE nodes SET status = 'chosen', sort = 4 WHERE id = 41;"
       "UPDATE nodes SET status = 'waiting', sort = 5 WHERE id = 2429;",
       2429, 41},
  };
  for (const Case& c : cases) {
    EngineGame game("branches");
    if (*c.state) game.patch(c.state);
    game.start(false);
    NodePtr current = game.nodes().getCurrentNodeCached();
    NodePtr latest = game.nodes().getLatestNodeCached();
    EXPECT_EQ(current ? current->id : 0, c.current) << c.state;
    EXPECT_EQ(latest ? latest->id : 0, c.latest) << c.state;
  }
}

TEST(NodesModel, SavesExactlyTheNamedColumnsWithBoundValues) {
  EngineGame game("branches");
  game.start(false);
  LogRecorder log;
  NodePtr node = game.node(40);
  // The quotes and the SQL inside the text would break or change a statement put together from
  // strings; stored as a bound value they come back unchanged.
  const std::string payload = R"({"children":[41],"text_id":"it's \"quoted\"; DROP TABLE nodes"})";
  bool done = false;
  game.nodes().saveNode(
      node, {{"status", "finished"}, {"date_start", 123}, {"bogus", 1}, {"payload", payload}},
      [&] { done = true; });
  game.world().settle();
  EXPECT_TRUE(done);
  EXPECT_EQ(node->status, "finished");
  EXPECT_EQ(node->children(), std::vector<int64_t>{41});
  auto row =
      game.query("SELECT status, date_start, payload, modified, sort FROM nodes WHERE id = 40");
  ASSERT_TRUE(row && row->size() == 1);
  EXPECT_EQ((*row)[0]["status"], "finished");
  EXPECT_EQ((*row)[0]["date_start"], 123);
  EXPECT_EQ((*row)[0]["payload"], payload);
  // modified and sort were not named, so they keep their values. Content updates are recognised by
  // modified, and saving play state must not make a row look like new content.
  EXPECT_EQ((*row)[0]["modified"], "2024-01-01 00:00:00");
  EXPECT_EQ((*row)[0]["sort"], 0);
  EXPECT_TRUE(log.has("refused to save unknown node column \"bogus\""));
  EXPECT_EQ(game.query("SELECT COUNT(*) AS n FROM nodes")->front()["n"], 22);
}

TEST(NodesModel, TheHistoryHoldsThePlayedNodesOfTheActiveChatTypeInPlayOrder) {
  EngineGame game("branches");
  // Four rows are left out, each for a reason of its own: 43 is a chosen condition, 45 has no
  // start date, 46 belongs to chat type 2 and 49 is still open. 1185 and 40 share step and date,
  // so the lower id comes first.
  game.patch(
      "UPDATE nodes SET status = 'finished', date_start = 5, chat_type_id = 1, sort = 2 "
      "  WHERE id IN (1185, 40);"
      "UPDATE nodes SET status = 'chosen', date_start = 6, chat_type_id = 1, sort = 3 WHERE id = "
      "41;"
      "UPDATE nodes SET status = 'finished', date_start = 6, chat_type_id = 1, sort = 3 WHERE id = "
      "42;"
      "UPDATE nodes SET status = 'chosen', date_start = 7, chat_type_id = 1, sort = 4 WHERE id = "
      "43;"
      "UPDATE nodes SET status = 'finished', date_start = -1, chat_type_id = 1, sort = 5 WHERE id "
      "= 45;"
      "UPDATE nodes SET status = 'finished', date_start = 8, chat_type_id = 2, sort = 5 WHERE id = "
      "46;"
      "UPDATE nodes SET status = 'open', date_start = 9, chat_type_id = 1, sort = 6 WHERE id = "
      "49;");
  game.start(false);
  // Stays without a value if the callback does not run or passes no list; an empty history would
  // still count as a value.
  std::optional<NodeList> history;
  game.nodes().getFinishedNodes([&](std::optional<NodeList> nodes) { history = std::move(nodes); });
  game.world().settle();
  ASSERT_TRUE(history.has_value());
  EXPECT_EQ(ids(*history), (std::vector<int64_t>{40, 1185, 41, 42}));
}

TEST(NodesModel, MergesTheRowsOfAContentUpdate) {
  EngineGame game("branches");
  game.start(false);
  const std::string later = "2024-02-01 00:00:00";
  // 40 gets new content with a newer date, 45 gets new content without one, and 900 is a new row.
  // Of these, 45 must keep its cached successors.
  game.exec("UPDATE nodes SET payload = ?, modified = ? WHERE id = 40",
            DBParams::array({R"({"children":[42],"text_id":"ask"})", later}));
  game.exec("UPDATE nodes SET payload = ? WHERE id = 45", DBParams::array({R"({"children":[]})"}));
  game.exec(
      "INSERT INTO nodes (id, chapter_id, type, payload, status, sort, date_start, date_delay, "
      "read, modified) VALUES (900, 1, 'text', '{\"children\":[40]}', 'closed', 0, -1, -1, 0, ?)",
      DBParams::array({later}));
  int merges = 0;
  // Both calls are made before anything settles, and the second reaches back to the older date.
  // Merging twice has to leave the same content, and both callbacks run.
  game.nodes().syncNodesFrom(later, [&] { ++merges; });
  game.nodes().syncNodesFrom("2024-01-01 00:00:00", [&] { ++merges; });
  game.world().settle();
  EXPECT_EQ(merges, 2);
  EXPECT_EQ(game.node(40)->children(), std::vector<int64_t>{42});
  EXPECT_EQ(game.node(40)->modified, later);
  ASSERT_NE(game.node(900), nullptr);
  EXPECT_EQ(game.nodes().nodes().back()->id, 900);
  // Not later than the cached version: the cached content stays.
  EXPECT_EQ(game.node(45)->children(), std::vector<int64_t>{47});
}

TEST(NodesModel, MarksMessagesReadAndSavesThem) {
  EngineGame game("branches");
  game.patch("UPDATE nodes SET status = 'finished', read = 0 WHERE id IN (1185, 40, 45, 41)");
  game.start(false);
  int events = 0;
  game.nodes().addEventListener(NodesModel::MESSAGE_WAS_READ, [&](fw::Event&) { ++events; });
  // Marking 49 takes along the finished messages 40 and 45 in a single event. 1185 and 41 were
  // patched the same way yet stay unread, and so does 46, which the patch did not finish.
  game.nodes().setMessageRead(game.node(49));
  game.world().settle();
  EXPECT_EQ(events, 1);
  for (auto [id, read] : std::vector<std::pair<int64_t, int64_t>>{
           {49, 1}, {40, 1}, {45, 1}, {1185, 0}, {41, 0}, {46, 0}}) {
    EXPECT_EQ(game.column(id, "read"), read) << id;
    EXPECT_EQ(game.node(id)->read, read) << id;
  }
}

TEST(NodesModel, WritingTimesFollowTheTextsLength) {
  EngineGame game("timing");
  game.settingsAtStart = {{"language", "en"}};
  game.start(false);
  const std::string sixty(60, 'x');
  std::string umlauts;
  // Length is counted in characters: by bytes this text would be twice as long and run into the
  // upper bound of 6000 ms.
  for (int i = 0; i < 60; ++i) umlauts += "\xC3\xA4";  // 60 characters in 120 bytes
  struct Case {
    std::string type;
    nlohmann::json payload;
    int64_t ms;
  };
  // The values fit 70 ms per character, held to 3500 .. 6000: 60 characters give 4200, 100 would
  // give 7000 and are cut to 6000, 21 would give 1470 and are raised to 3500. Images and decisions
  // go by delay_writing in seconds instead, and a text without a usable delay_writing gets 3500
  // even at 60 characters.
  const std::vector<Case> cases = {
      {"text", {{"delay_writing", 2}, {"text_id", "hello"}}, 3500},  // 21 characters
      {"text", {{"delay_writing", 2}, {"text_id", sixty}}, 4200},
      {"textuser", {{"delay_writing", 2}, {"text_id", umlauts}}, 4200},
      {"textstatus", {{"delay_writing", 2}, {"text_id", std::string(100, 'y')}}, 6000},
      {"text", {{"delay_writing", 5}, {"text_id", "empty"}}, 5000},  // no text: the value
      {"text", {{"text_id", sixty}}, 3500},                          // no delay_writing
      {"text", {{"delay_writing", "soon"}, {"text_id", sixty}}, 3500},
      {"image", {{"delay_writing", 4}}, 4000},
      {"image", {{"delay_writing", 10}}, 6000},
      {"image", {{"delay_writing", 1}}, 3500},
      {"decision", {{"delay_writing", 4}, {"text_id", sixty}}, 4000},
  };
  for (const Case& c : cases) {
    NodePtr node = Node::fromRow({{"id", 1}, {"type", c.type}, {"payload", c.payload.dump()}});
    EXPECT_EQ(game.nodes().getWritingDelay(*node), c.ms) << c.type << " " << c.payload.dump();
  }
}

TEST(NodesModel, BusyTimesTakeTheDelayBonusInWholeSeconds) {
  struct Case {
    nlohmann::json delay;
    int bonus;
    int64_t ms;
  };
  // The bonus takes a tenth off and the result is rounded to whole seconds: 3600 s become 3240, 5
  // s become 4.5 and so 5 again. A negative wait counts as 0, and 1e12 is held to one year,
  // 31,536,000 s.
  const std::vector<Case> cases = {
      {3600, 1, 3'240'000}, {3600, 0, 3'600'000}, {5, 1, 5000},  // 4.5 rounds up
      {5, 0, 5000},         {"30", 0, 30'000},    {-5, 1, 0},   {1e12, 0, 31'536'000'000},
      {nullptr, 1, 0},
  };
  EngineGame game("timing");
  game.start(false);
  for (const Case& c : cases) {
    // One game serves the whole table, because a changed bonus applies to the next busy time asked
    // for.
    game.settings().setSetting("delay_bonus", c.bonus);
    nlohmann::json payload = nlohmann::json::object();
    // A null delay stands for a payload without the key, which means no wait.
    if (!c.delay.is_null()) payload["delay_busy"] = c.delay;
    NodePtr node = Node::fromRow({{"id", 1}, {"type", "text"}, {"payload", payload.dump()}});
    EXPECT_EQ(game.nodes().getBusyTime(*node), c.ms) << c.delay.dump() << " bonus " << c.bonus;
  }
}

TEST(NodesModel, SkipPricesRiseByHalfMinutesUpToTheMost) {
  EngineGame game("timing");
  game.start(false);  // a new game: 10 Skipcoins per half minute, at most 75
  // Time is rounded to half minutes, at least one: 44 s are 1.47 of them and cost 10, 45 s are
  // 1.5, round up to 2 and cost 20. 240 s are 8 and would cost 80, but the most is 75.
  const std::vector<std::pair<int64_t, int64_t>> cases = {
      {-1, 10},     {0, 10},       {29'000, 10},  {44'000, 10},     {45'000, 20},
      {60'000, 20}, {180'000, 60}, {240'000, 75}, {36'000'000, 75},
  };
  for (auto [remaining, price] : cases) {
    EXPECT_EQ(game.nodes().getSkipCosts(remaining), price) << remaining;
  }
  game.settings().setSetting("skipcosts_multiplier", 5);
  game.settings().setSetting("skipcosts_max", 100);
  // Ten half minutes at 5 each. The changed settings apply at once, and 10 s still count as one
  // half minute.
  EXPECT_EQ(game.nodes().getSkipCosts(300'000), 50);
  EXPECT_EQ(game.nodes().getSkipCosts(10'000), 5);
}

TEST(NodesModel, TheLookAheadStopsWhereThePlayerOrTheAppMustAct) {
  struct Case {
    const char* story;
    int64_t from;
    const char* trust;
    std::vector<int64_t> path;
  };
  // Of several conditions the picked one alone enters the path, so 44 is missing although its
  // sibling 43 is there. Sibling decisions are listed side by side, since the player has yet to
  // choose, and the path ends with them. 52 has no successors, so its path is just itself.
  const std::vector<Case> cases = {
      {"timing", 1185, "0", {1185, 10, 11, 12, 13, 15, 14}},  // decisions: last to first
      {"reminders", 1185, "0", {1185, 19}},                   // an input stops
      {"reminders", 20, "0", {20, 22, 21}},
      // Conditions by the walk's own rule: none holding, the lowest id...
      {"branches", 41, "0", {41, 43, 45, 47, 48, 49, 51, 50}},
      // ...and of two that hold the lower id, whatever their order in the successor list.
      {"branches", 53, "1", {53, 54, 56, 2429, 2431, 2430}},
      {"branches", 52, "0", {52}},
  };
  for (const Case& c : cases) {
    EngineGame game(c.story);
    game.start(false);
    if (VariablePtr trust = game.world().variablesModel()->getVariableByName("trust")) {
      // The value is changed in memory alone, which is where the look-ahead reads it.
      trust->value = c.trust;
    }
    EXPECT_EQ(game.nodes().getNodePath(c.from, true), c.path) << c.story << " " << c.from;
  }
}

TEST(NodesModel, ConditionsTakeTheFirstThatHoldsAndSkipMissingVariables) {
  EngineGame game("branches");
  game.start(false);
  LogRecorder log;
  NodesModel& nodes = game.nodes();
  // Variable 999 is missing, and that must not pass for the value 0 this condition asks for.
  NodePtr broken = Node::fromRow(
      {{"id", 77},
       {"type", "condition"},
       {"payload", R"({"variable_id": 999, "condition_type": "eq", "condition_value": 0})"}});
  const NodeList pair = {game.node(43), game.node(44)};
  // No holding condition gives null here; falling back to the lowest id is not part of this
  // method.
  EXPECT_EQ(nodes.resolveCondition(pair), nullptr);  // trust "0": neither holds
  EXPECT_EQ(nodes.resolveCondition({broken, game.node(44), game.node(43)}), nullptr);
  EXPECT_TRUE(log.has("condition 77 tests variable 999, which does not exist"));
  game.world().variablesModel()->getVariableByName("trust")->value = 1;
  EXPECT_EQ(nodes.resolveCondition(pair), game.node(43));
  // Both hold now and the order of the list decides, unlike in the walk, which takes the lower id.
  // A caller that wants that rule has to pass the nodes sorted.
  EXPECT_EQ(nodes.resolveCondition({broken, game.node(44), game.node(43)}), game.node(44));
}

TEST(NodesModel, DecisionsChangeAndSaveTheirVariables) {
  EngineGame game("branches");
  // The unknown variable comes first, so the change to score shows that the rest of the list is
  // still carried out. The id "3" is a string and has to be found too.
  game.patch(
      "UPDATE nodes SET payload = '{\"variables\": [{\"variable_id\": 999, \"change_type\": "
      "\"set\", \"change_val\": 1}, {\"variable_id\": \"3\", \"change_type\": \"sub\", "
      "\"change_val\": 2}], \"children\": [43, 44]}' WHERE id = 42");
  game.start(false);
  LogRecorder log;
  VariablesModel& variables = *game.world().variablesModel();
  game.nodes().resolveDecision(game.node(41));  // trust set 1, score "0" + 1
  game.world().settle();
  EXPECT_EQ(variables.getVariableByName("trust")->value, 1);
  // Adding to a string joins, so "0" and 1 give "01"; treating both as numbers would store 1.
  // Subtracting does calculate with numbers, which is why "01" - 2 ends as -1 below.
  EXPECT_EQ(variables.getVariableByName("score")->value, "01");
  game.nodes().resolveDecision(game.node(42));  // a missing variable, then score "01" - 2
  game.world().settle();
  EXPECT_TRUE(log.has("changes variable 999, which does not exist"));
  auto stored = game.query("SELECT name, value FROM variables ORDER BY id");
  ASSERT_TRUE(stored && stored->size() == 3);
  // The table keeps values as text: trust is the number 1 in memory and "1" here.
  EXPECT_EQ((*stored)[1]["value"], "1");
  EXPECT_EQ((*stored)[2]["value"], "-1");
}

// --- The walk, without a chat controller: the deliveries go to the test. ---------------------

struct Walk {
  // The patch has to run before start, which loads the rows; an empty state leaves the story as it
  // is.
  explicit Walk(const char* story, const char* state = "") : game(story) {
    if (*state) game.patch(state);
    game.start(false);
  }
  // One walk step from node; the delivered set (empty when nothing was delivered).
  std::optional<NodeList> step(int64_t id, bool fetchOnly = false) {
    // The callback writes to this local, so the step has to be over when settle() returns. A test
    // whose step keeps waiting calls getNextNode itself, with a variable that lives longer.
    std::optional<NodeList> delivered;
    game.nodes().getNextNode(
        game.node(id), [&](const NodeList& set) { delivered = set; }, fetchOnly);
    game.world().settle();
    return delivered;
  }
  // The step counter is kept as a setting; nodes take their sort from it as the walk reaches them.
  int64_t steps() { return game.settings().getSettingInt("node_sort"); }
  EngineGame game;
};

TEST(NodesModel, TheCurrentNodesGoOnceToTheStartCallbackThenToTheWalks) {
  Walk walk("branches");
  int started = 0;
  int walked = 0;
  int received = 0;
  walk.game.nodes().addEventListener(NodesModel::MESSAGE_RECEIVED, [&](fw::Event&) { ++received; });
  walk.game.nodes().getCurrentNode([&](const NodeList& set) {
    ++started;
    EXPECT_EQ(ids(set), std::vector<int64_t>{1185});
  });
  walk.game.world().settle();
  EXPECT_EQ(walk.game.node(1185)->date_start, walk.game.now());  // dated on the way
  walk.game.nodes().getNextNode(walk.game.node(1185), [&](const NodeList&) { ++walked; });
  walk.game.world().settle();
  EXPECT_EQ(started, 1);
  EXPECT_EQ(walked, 1);
  EXPECT_EQ(received, 1);  // only the walk's deliveries are announced
  EXPECT_EQ(kinds(walk.game.world().savedEvents()), std::vector<std::string>{"chapter_reached 1"});

  // With nothing current the callback is never called.
  Walk finished("branches", "UPDATE nodes SET status = 'finished' WHERE id = 1185");
  bool called = false;
  finished.game.nodes().getCurrentNode([&](const NodeList&) { called = true; });
  finished.game.world().settle();
  EXPECT_FALSE(called);
}

TEST(NodesModel, ChapterEndsOnTheWayArePassedWithinOneStep) {
  Walk walk("branches", "UPDATE nodes SET status = 'open' WHERE id = 45");
  // 45 leads to 47 and 48, two chapter ends, and then to 49; the callback gets the last of these
  // and not the ones passed on the way.
  auto delivered = walk.step(45);
  ASSERT_TRUE(delivered.has_value());
  EXPECT_EQ(ids(*delivered), std::vector<int64_t>{49});
  EXPECT_EQ(kinds(walk.game.world().savedEvents()),
            (std::vector<std::string>{"chapter_reached 2", "chapter_reached 3"}));
  for (int64_t id : {45, 47, 48}) EXPECT_EQ(walk.game.node(id)->status, "finished") << id;
  EXPECT_EQ(walk.game.node(49)->status, "open");
  EXPECT_EQ(walk.game.node(49)->sort, walk.game.node(47)->sort + 2);
  // The counter began at 0, and 47, 48 and 49 took 1, 2 and 3; finishing 45 itself costs no step.
  EXPECT_EQ(walk.steps(), 3);
  EXPECT_EQ(walk.game.column(48, "status"), "finished");
  EXPECT_EQ(walk.game.column(49, "sort"), 3);
  EXPECT_EQ(walk.game.column(49, "chat_type_id"), 1);
}

// The look-ahead once tested conditions in another order than the walk: the branch taken was
// found undated and its wait, long passed while the game was closed, was waited again.
TEST(NodesModel, ALookAheadThatPickedAnotherBranchThanTheWalkMadePassedWaitsCountAgain) {
  // "yes" was taken: both conditions after "It gets dark." hold; the walk takes the lower id
  // (Light), and so must the dating.
  Walk walk("branches", "UPDATE nodes SET status = 'open' WHERE id = 49");
  walk.game.world().variablesModel()->getVariableByName("trust")->value = 1;
  auto offered = walk.step(51, true);  // bridge (53) becomes current and is dated
  ASSERT_TRUE(offered && ids(*offered) == std::vector<int64_t>{53});
  // The clock stands still while the world settles, so this is also the moment at which 53 was
  // dated.
  const int64_t dated = walk.game.now();
  EXPECT_EQ(walk.game.node(53)->date_start, dated);
  // The look-ahead dates 56 as well, 3500 ms after 53; the condition 54 between them adds no time.
  EXPECT_EQ(walk.game.node(56)->date_start, dated + 3500);
  EXPECT_EQ(walk.game.node(57)->date_start, -1);  // the branch not taken stays undated
  // A minute is far more than 3500 ms, so 56 is overdue when the walk gets there, as it would be
  // after a pause with the game closed.
  walk.game.clock->advanceTo(walk.game.clock->monotonicMs() + 60'000);
  auto next = walk.step(53);
  ASSERT_TRUE(next.has_value());
  EXPECT_EQ(ids(*next), std::vector<int64_t>{56});
  EXPECT_EQ(walk.game.node(54)->status, "chosen");
  EXPECT_EQ(walk.game.node(55)->status, "finished");
  // Due a minute ago: shown at once, not dated again from now.
  EXPECT_EQ(walk.game.node(56)->date_start, dated + 3500);
  EXPECT_EQ(walk.game.column(56, "date_start"), dated + 3500);
}

TEST(NodesModel, WithNoConditionHoldingTheWalkTakesTheLowestId) {
  Walk walk("branches", "UPDATE nodes SET status = 'open' WHERE id IN (41, 42)");
  // Both decisions have to be current together, so that the walk can mark the taken one chosen and
  // its sibling finished.
  walk.game.nodes().setCurrentNodes({{{"id", 41}}, {{"id", 42}}});
  auto delivered = walk.step(42);  // "no": trust stays "0"
  ASSERT_TRUE(delivered.has_value());
  EXPECT_EQ(ids(*delivered), std::vector<int64_t>{45});
  EXPECT_EQ(walk.game.node(42)->status, "chosen");
  EXPECT_EQ(walk.game.node(41)->status, "finished");
  // Conditions are marked the way decisions are: 43, taken for its lower id, becomes chosen, and
  // 44 is closed as finished.
  EXPECT_EQ(walk.game.node(43)->status, "chosen");
  EXPECT_EQ(walk.game.node(44)->status, "finished");
  EXPECT_EQ(walk.steps(), 2);  // the decision's step and the condition's
}

TEST(NodesModel, ATakenDecisionUnlocksItsAchievement) {
  Walk walk("branches", "UPDATE nodes SET status = 'open' WHERE id IN (41, 42)");
  walk.game.nodes().setCurrentNodes({{{"id", 41}}, {{"id", 42}}});
  int unlocked = 0;
  walk.game.world().appEvents().addEventListener(AchievementsModel::ACHIEVEMENT_UNLOCKED,
                                                 [&](fw::Event&) { ++unlocked; });
  // The step itself unlocks the achievement; the test makes no call to AchievementsModel. The
  // event comes once, and the 10 points land in the settings.
  walk.step(41);
  EXPECT_EQ(unlocked, 1);
  EXPECT_EQ(walk.game.settings().getSettingInt("vedra_points"), 10);
  EXPECT_EQ(walk.game.node(41)->status, "chosen");
}

TEST(NodesModel, FetchOnlyLeavesThePassedNodeAsItWas) {
  Walk walk("branches",
            "UPDATE nodes SET status = 'finished', sort = 4 WHERE id = 45;"
            "UPDATE settings SET node_sort = 4");
  // With fetchOnly the walk goes on from a node that is already finished. The counter continues
  // from 4, so 47, 48 and 49 get 5, 6 and 7, while 45 keeps its status and its step.
  auto delivered = walk.step(45, true);
  ASSERT_TRUE(delivered.has_value());
  EXPECT_EQ(ids(*delivered), std::vector<int64_t>{49});
  EXPECT_EQ(walk.game.node(45)->status, "finished");
  EXPECT_EQ(walk.game.node(45)->sort, 4);
  EXPECT_EQ(walk.game.node(49)->sort, 7);  // 47, 48 and 49 each took a step
}

TEST(NodesModel, TheWalkRestsQuietlyWhereNoSuccessorExists) {
  struct Case {
    int64_t from;
    const char* state;
    const char* logged;
  };
  const std::vector<Case> cases = {
      {52, "", "node 52 has no successors; the story rests there"},
      {40, "UPDATE nodes SET payload = '{\"children\": [998, 999]}' WHERE id = 40",
       "node 40 names successors (998, 999) of which only 0 exist"},
      // A payload that is no JSON has no successors either.
      {40, "UPDATE nodes SET payload = 'not json' WHERE id = 40",
       "node 40 has no successors; the story rests there"},
  };
  for (const Case& c : cases) {
    Walk walk("branches", c.state);
    // The recorder starts after loading, so the messages it finds come from the walk and not from
    // the check of the rows at start.
    LogRecorder log;
    // The count is taken after start, so that the step's own cancellation is what gets measured.
    const int before = walk.game.notifications.cancellations;
    // The callback does not run at all, which differs from being handed an empty set: a caller
    // must not count on a delivery to learn that the story rests.
    EXPECT_FALSE(walk.step(c.from).has_value()) << c.from;
    EXPECT_TRUE(log.has(c.logged)) << c.logged;
    EXPECT_EQ(walk.game.notifications.cancellations, before + 1);  // nothing is ahead to remind of
    EXPECT_EQ(walk.steps(), 1);  // the step is counted all the same
    EXPECT_EQ(walk.game.node(c.from)->status, "finished");
  }
}

TEST(NodesModel, ReachingAGameOverCancelsTheRemindersAndReportsIt) {
  Walk walk("branches",
            "UPDATE nodes SET status = 'open' WHERE id = 2431; UPDATE settings SET "
            "push_auth = 'authorized'");
  // A reminder has to be pending beforehand, or the empty list below would prove nothing.
  walk.game.notifications.schedule({7, "Torvia", "Torvia", "old", {}, {}, 60});
  auto delivered = walk.step(2431);
  ASSERT_TRUE(delivered.has_value());
  EXPECT_EQ(ids(*delivered), std::vector<int64_t>{2430});
  EXPECT_TRUE(walk.game.notifications.pending.empty());
  EXPECT_EQ(kinds(walk.game.world().savedEvents()),
            std::vector<std::string>{"gameover_reached null"});
}

// --- What reaches the file, and when ---------------------------------------------------------

TEST(NodesModel, AnAnswerIsStoredWholeTheMomentItIsGivenAndARestartGoesOnFromIt) {
  EngineGame game("branches");
  game.patch(
      "UPDATE nodes SET status = 'finished', sort = 1 WHERE id IN (1185, 40);"
      "UPDATE nodes SET status = 'open', sort = 2 WHERE id IN (41, 42);"
      "UPDATE settings SET node_sort = 2");
  game.start(false);
  game.nodes().setCurrentNodes({{{"id", 41}}, {{"id", 42}}});
  // Answering stores the decision, its sibling and the variables without moving the story on, so
  // nothing after 41 has been walked when the crash comes.
  game.nodes().answerDecision(game.node(41));
  game.world().settle();
  EXPECT_FALSE(game.nodes().isResting());  // the walk from the answer is still to come
  game.crash();                            // before the chat moves the story on
  EXPECT_EQ(game.value("SELECT status FROM nodes WHERE id = 41"), "chosen");
  EXPECT_EQ(game.value("SELECT status FROM nodes WHERE id = 42"), "finished");
  EXPECT_EQ(game.value("SELECT value FROM variables WHERE name = 'trust'"), "1");
  EXPECT_EQ(game.value("SELECT value FROM variables WHERE name = 'score'"), "01");
  // The stalled-story check goes on from the answer: "yes" leads to "Thank you.".
  game.start();
  EXPECT_TRUE(game.reach(45));
  // The restart keeps 41 as the answer instead of offering both decisions again, and walks on
  // through condition 43.
  EXPECT_EQ(game.node(41)->status, "chosen");
  EXPECT_EQ(game.node(43)->status, "chosen");
}

TEST(NodesModel, AStepIsStoredWholeBeforeItsSetIsDelivered) {
  Walk walk("branches", "UPDATE nodes SET status = 'open' WHERE id = 45");
  EngineGame& game = walk.game;
  std::vector<std::string> statements;
  // The file as another reader sees it, at the moment the step's set is handed over.
  std::vector<DBValue> seenAtDelivery;
  // The reads happen inside the callback: after settle() a late write would look the same as one
  // made in time.
  game.nodes().getNextNode(game.node(45), [&](const NodeList&) {
    seenAtDelivery = {game.value("SELECT status FROM nodes WHERE id = 48"),
                      game.value("SELECT status || ' ' || sort || ' ' || date_start FROM nodes "
                                 "WHERE id = 49"),
                      game.value("SELECT node_sort FROM settings")};
  });
  game.world().settle();
  ASSERT_EQ(seenAtDelivery.size(), 3u);
  EXPECT_EQ(seenAtDelivery[0], "finished");
  EXPECT_EQ(seenAtDelivery[1], "open 3 " + std::to_string(game.now()));
  EXPECT_EQ(seenAtDelivery[2], 3);
}

TEST(NodesModel, AStepTheFileRefusesWaitsTellsThePlayerOnceAndGoesOnWhenWritesWorkAgain) {
  // A full disk and read-only storage both end in a refused write; a trigger refuses the same way.
  Walk walk("branches",
            "UPDATE nodes SET status = 'open' WHERE id = 45;"
            "CREATE TRIGGER full BEFORE UPDATE ON nodes BEGIN "
            "SELECT RAISE(ABORT, 'database or disk is full'); END;");
  EngineGame& game = walk.game;
  // Declared out here because the delivery comes several retries after the request, and the
  // callback still needs somewhere to write.
  std::optional<NodeList> delivered;
  game.nodes().getNextNode(game.node(45), [&](const NodeList& set) { delivered = set; });
  game.world().settle();
  // settle() covers the first attempt and the retries here are refused as well, yet a single popup
  // is expected below.
  for (int retry = 0; retry < 3; ++retry) game.world().advance(NodesModel::STORAGE_RETRY_MS);
  EXPECT_FALSE(delivered.has_value());  // the story does not run ahead of the file
  EXPECT_TRUE(game.nodes().stepInFlight());
  EXPECT_EQ(game.value("SELECT status FROM nodes WHERE id = 45"), "open");
  // The trigger guards nodes alone, so a counter written apart from them would already have moved
  // on. The step is stored as a whole or not at all.
  EXPECT_EQ(game.value("SELECT node_sort FROM settings"), 0);
  ASSERT_EQ(game.world().popups().size(), 1u);
  EXPECT_NE(game.world().popups()[0].find("cannot be saved"), std::string::npos);

  game.patch("DROP TRIGGER full");  // space again
  // The waiting step is tried again by the model's own timer; the test does not request it a
  // second time.
  game.world().advance(NodesModel::STORAGE_RETRY_MS);
  ASSERT_TRUE(delivered.has_value());
  EXPECT_EQ(ids(*delivered), std::vector<int64_t>{49});
  EXPECT_EQ(game.value("SELECT status FROM nodes WHERE id = 45"), "finished");
  EXPECT_EQ(game.value("SELECT node_sort FROM settings"), 3);
  EXPECT_EQ(game.world().popups().size(), 1u);
}

TEST(NodesModel, ARepeatedRequestPlaysAStepOnce) {
  Walk walk("branches", "UPDATE nodes SET status = 'open' WHERE id = 45");
  EngineGame& game = walk.game;
  int deliveries = 0;
  auto count = [&](const NodeList&) { ++deliveries; };
  game.nodes().getNextNode(game.node(45), count);
  // This request arrives before settle(), while the first is still in flight. Carried out, it
  // would walk from 45 to 49 again and raise the counter past 3.
  game.nodes().getNextNode(game.node(45), count);  // a second timer, a late view
  game.world().settle();
  EXPECT_EQ(deliveries, 1);
  EXPECT_EQ(walk.steps(), 3);
  // A node that is no longer current moves nothing either.
  game.nodes().getNextNode(game.node(45), count);
  game.world().settle();
  EXPECT_EQ(deliveries, 1);
  EXPECT_EQ(walk.steps(), 3);
  // The ignored request has not disturbed the current set either: 49 is still waiting to be walked
  // from.
  EXPECT_EQ(game.first()->id, 49);
}

}  // namespace
}  // namespace vedra
