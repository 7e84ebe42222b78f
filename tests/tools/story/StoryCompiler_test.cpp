/*
 * Builds whole stories into encrypted database files and reads them back with SQL to compare rows,
 * payloads, ids and texts. The usual path runs from a fixture's story files through `buildStory`
 * to two results, the database and `ids.lock`; the lock then turns labels into the ids that the
 * queries and expected payloads need. `BuiltStory` does this once for each of its tests. The other
 * tests build for themselves, because they build twice, use another key or take the story that
 * ships.
 */
#include "StoryCompiler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include "IdLock.h"
#include "StoryFixture.h"
#include "utils/connection/local/Schema.h"

namespace vedra::story {
namespace {

using test::StoryFixture;
using Json = nlohmann::json;
// A fixed stamp makes the `modified` column predictable, so it can be compared with a constant.
constexpr const char* STAMP = "2024-05-01 12:00:00";

// The key is left at the default of the options, which is why these files are opened with
// `DEFAULT_DB_PASS`. With an empty `lock` the ids go to `ids.lock` in the story folder, where the
// tests read them.
StoryCompiler::ExitCode buildStory(const StoryFixture& fixture, Diagnostics& diagnostics,
                                   const std::string& lock = "") {
  StoryCompiler::Options options;
  options.storyDir = fixture.storyDir();
  options.output = fixture.output();
  options.lockPath = lock;
  options.stamp = STAMP;
  return StoryCompiler(options).build(diagnostics);
}

std::string messages(const Diagnostics& diagnostics) {
  std::ostringstream out;
  diagnostics.print(out);
  return out.str();
}

// A lock that fails to load is reported as a test failure, but the lock is returned all the same,
// so the caller's own checks still run.
IdLock readLock(const std::string& path) {
  IdLock lock;
  Diagnostics diagnostics;
  EXPECT_TRUE(lock.load(path, diagnostics)) << messages(diagnostics);
  return lock;
}

class BuiltStory : public testing::Test {
 protected:
  // The build must come first, since it writes both the lock and the database opened after it. If
  // it fails, the fatal assertion keeps the test body from running with `db` still null.
  void SetUp() override {
    fixture.copy("basic");
    Diagnostics diagnostics;
    ASSERT_EQ(buildStory(fixture, diagnostics), StoryCompiler::EXIT_OK) << messages(diagnostics);
    EXPECT_EQ(diagnostics.entries().size(), 0u) << messages(diagnostics);
    lock = readLock(fixture.storyDir() + "/ids.lock");
    db = std::make_unique<StoryFixture::Database>(fixture.output(), DEFAULT_DB_PASS);
  }
  std::vector<Json> rows(const std::string& sql) { return db->query(sql); }
  // A label without an id gives -1 instead of throwing, so the comparison that uses it fails with
  // a readable value.
  int64_t node(const std::string& label) {
    return lock.id(IdLock::Table::Nodes, label).value_or(-1);
  }
  // The result is a null value unless exactly one row has the id, so a missing node shows up as a
  // failed comparison rather than an index past the end.
  Json payload(const std::string& label) {
    auto found = rows("SELECT payload FROM nodes WHERE id = " + std::to_string(node(label)));
    return found.size() == 1 ? Json::parse(found[0]["payload"].get<std::string>()) : Json();
  }

  // Members are destroyed in reverse order, so the database goes before the fixture whose output
  // file it has open.
  StoryFixture fixture;
  IdLock lock;
  std::unique_ptr<StoryFixture::Database> db;
};

TEST_F(BuiltStory, HoldsTheStartStateOfANewGame) {
  const auto settings = rows("SELECT * FROM settings");
  ASSERT_EQ(settings.size(), 1u);
  const auto start = schema::startSettings();
  // The expected values come from the schema itself, column by column. The three literal checks
  // below pin values that would otherwise change unnoticed along with `startSettings`.
  for (const auto& [column, value] : start.items()) EXPECT_EQ(settings[0][column], value) << column;
  EXPECT_EQ(settings[0]["version"], 4);
  EXPECT_EQ(settings[0]["skipcosts_multiplier"], 10);
  EXPECT_EQ(settings[0]["vedra_status"], "offline");

  // Only node 1185 may be open at the start; a second open node would fail here under its own id.
  for (const Json& row : rows("SELECT * FROM nodes")) {
    const bool start = row["id"] == 1185;
    EXPECT_EQ(row["status"], start ? "open" : "closed") << row["id"];
    EXPECT_EQ(row["sort"], 0);
    EXPECT_EQ(row["date_start"], -1);
    EXPECT_EQ(row["date_delay"], -1);
    EXPECT_EQ(row["read"], 0);
    EXPECT_EQ(row["chapter_id"], 1);
    EXPECT_EQ(row["modified"], STAMP);
  }
  EXPECT_EQ(rows("SELECT value FROM variables WHERE name = 'username'")[0]["value"], "");
  EXPECT_EQ(rows("SELECT value FROM variables WHERE name = 'kombination'")[0]["value"], "0");
  EXPECT_EQ(rows("SELECT * FROM achievements WHERE unlocked <> 0").size(), 0u);
  EXPECT_EQ(rows("SELECT * FROM logs").size(), 0u);
  EXPECT_EQ(rows("SELECT name FROM chat_types WHERE active = 1").size(), 1u);
}

TEST_F(BuiltStory, TablesHaveTheDeclaredLayout) {
  // `sqlite_sequence` is a table SQLite makes for itself, so it is left out. Ordering by rowid
  // gives the order of creation, which lets the loop compare table `i` with entry `i` of the
  // schema.
  const auto stored = rows(
      "SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name "
      "<> 'sqlite_sequence' ORDER BY rowid");
  ASSERT_EQ(stored.size(), schema::tables().size());
  for (size_t i = 0; i < stored.size(); ++i) {
    const schema::Table& table = schema::tables()[i];
    EXPECT_EQ(stored[i]["name"], std::string(table.name));
    // SQLite keeps the text of a CREATE TABLE statement much as it was written, so this comparison
    // also notices a changed type, default or column order.
    EXPECT_EQ(stored[i]["sql"], schema::createStatement(table));
    std::vector<std::string> names;
    for (const Json& column : rows("PRAGMA table_info(" + std::string(table.name) + ")"))
      names.push_back(column["name"]);
    EXPECT_EQ(names, schema::columnNames(table.name)) << table.name;
  }
  // The declared type STRING gives the column numeric affinity: the stored 0 is a number.
  EXPECT_EQ(rows("SELECT typeof(bg_brightness) AS kind FROM settings")[0]["kind"], "integer");
}

TEST_F(BuiltStory, KeepsTheFixedIdsAndResolvesPayloadReferences) {
  EXPECT_EQ(node("opening"), 1185);
  EXPECT_EQ(node("title"), 2410);
  EXPECT_EQ(node("restart"), 2429);
  EXPECT_EQ(rows("SELECT type FROM nodes WHERE id = 2410")[0]["type"], "schreibmaschine");

  const Json agree = payload("agree");
  EXPECT_EQ(agree["text_id"], "agree");
  EXPECT_EQ(agree["zugestellt"], "0");  // quoted: a text, which marks "not delivered"
  EXPECT_EQ(agree["achievement_id"], lock.id(IdLock::Table::Achievements, "ally").value());
  // The order of the children counts, as JSON arrays are compared element by element: `trusting`
  // has to come before `doubting`.
  EXPECT_EQ(agree["children"], Json::array({node("trusting"), node("doubting")}));
  const int64_t trust = lock.id(IdLock::Table::Variables, "trust").value();
  // The two changes differ in type on purpose: 1 is a number and "7" a text. The JSON comparison
  // treats 7 and "7" as different, so a build that converts either one fails.
  const int64_t kombination = lock.id(IdLock::Table::Variables, "kombination").value();
  EXPECT_EQ(
      agree["variables"],
      Json::parse(R"([{"variable_id":)" + std::to_string(trust) +
                  R"(,"change_type":"set","change_val":1},{"variable_id":)" +
                  std::to_string(kombination) + R"(,"change_type":"add","change_val":"7"}])"));

  EXPECT_EQ(payload("refuse")["text_id"], "Nein");  // a shared text named by identifier
  // The same distinction for conditions: `trusting` holds the number 1, `doubting` the text "1".
  EXPECT_EQ(payload("trusting")["condition_value"], 1);
  EXPECT_EQ(payload("doubting")["condition_value"], "1");
  EXPECT_EQ(payload("name")["variable_id"], lock.id(IdLock::Table::Variables, "username").value());
  EXPECT_EQ(payload("switch")["type_id"], lock.id(IdLock::Table::ChatTypes, "terminal").value());
  // Objects are compared without regard to key order, but in full: one field too many or too few
  // fails. The line break inside the raw string is mere whitespace between two JSON members.
  EXPECT_EQ(payload("photo"), Json::parse(R"({"filename":"wald","side":"left","x":0.5,"y":0.25,
      "text_busy":"image_busy_2","children":[)" +
                                          std::to_string(node("switch")) + "]}"));
  EXPECT_EQ(payload("hello")["text_busy_id"], "hello_text_busy");
  // A node without successors still carries an empty list, not null or a missing key.
  EXPECT_EQ(payload("finish")["children"], Json::array());
}

TEST_F(BuiltStory, WritesEveryTextInBothLanguages) {
  const auto texts = rows("SELECT * FROM texts ORDER BY identifier, language");
  // Languages are gathered per identifier, so a text with only one of them, or with a third, fails
  // under its name. The set hides repeated rows; the lookup `text` below catches those for the
  // identifiers it is asked for.
  std::map<std::string, std::set<std::string>> languages;
  for (const Json& row : texts) languages[row["identifier"]].insert(row["language"]);
  for (const auto& [identifier, found] : languages)
    EXPECT_EQ(found, (std::set<std::string>{"de", "en"})) << identifier;
  EXPECT_TRUE(languages.count("achievement_ally_title"));
  EXPECT_TRUE(languages.count("reward_wallpaper_desc"));

  auto text = [&](const std::string& identifier, const std::string& language) {
    auto found = rows("SELECT id, text FROM texts WHERE identifier = '" + identifier +
                      "' AND language = '" + language + "'");
    return found.size() == 1 ? found[0] : Json();
  };
  EXPECT_EQ(text("agree", "de")["text"], "Ja, %username%");
  EXPECT_EQ(text("agree", "en")["text"], "Yes, %username%");
  // Block lines and a written \n both become the stored two-character line break.
  EXPECT_EQ(text("title", "de")["text"], "KAPITEL 1\\nEnde");
  EXPECT_EQ(text("title", "en")["text"], "CHAPTER 1\\nEnd");
  EXPECT_EQ(text("fb_share_title", "de")["id"], 7355);
  EXPECT_EQ(text("fb_share_title", "en")["id"], 7356);
}

TEST_F(BuiltStory, RecordsEveryEdgeAndThePalette) {
  // Pairs are (child, parent), the column order of `nodes_parents`. One set is built from the
  // payloads and one from the table, so an edge found in only one of them fails.
  std::set<std::pair<int64_t, int64_t>> edges;
  for (const Json& row : rows("SELECT id, payload FROM nodes")) {
    // `payload` is const, and reading a key through a const JSON object requires that key to
    // exist. Each node must therefore have a `children` list, even an empty one.
    const Json payload = Json::parse(row["payload"].get<std::string>());
    for (const Json& child : payload["children"])
      edges.emplace(child.get<int64_t>(), row["id"].get<int64_t>());
  }
  std::set<std::pair<int64_t, int64_t>> stored;
  for (const Json& row : rows("SELECT node_id, parent_id FROM nodes_parents"))
    stored.emplace(row["node_id"].get<int64_t>(), row["parent_id"].get<int64_t>());
  EXPECT_EQ(stored, edges);
  // The fixed count keeps the comparison from passing when both sets are empty or lack the same
  // edge.
  EXPECT_EQ(stored.size(), 14u);

  const auto types = rows("SELECT * FROM chat_types ORDER BY id");
  ASSERT_EQ(types.size(), 2u);
  const Json colors = Json::parse(types[0]["payload"].get<std::string>())["colors"];
  EXPECT_EQ(colors.size(), 16u);
  EXPECT_EQ(colors["message_left"], 1);
  // Colours are stored as plain numbers: 0xBE0000 stands in the payload as 12451840.
  EXPECT_EQ(colors["menu_button_inactive"], 0xBE0000);
  EXPECT_EQ(types[0]["default_type"], 1);
  EXPECT_EQ(types[1]["active"], 0);
}

TEST(StoryBuild, IdsStayWhenANodeIsAdded) {
  StoryFixture fixture;
  fixture.copy("basic");
  Diagnostics first;
  ASSERT_EQ(buildStory(fixture, first), StoryCompiler::EXIT_OK) << messages(first);
  // Sorted by id, so `before.back()` further down is the highest id of the first build.
  const auto before = StoryFixture::query(fixture.output(), DEFAULT_DB_PASS,
                                          "SELECT id, type, payload FROM nodes ORDER BY id");
  const auto textsBefore = StoryFixture::query(fixture.output(), DEFAULT_DB_PASS,
                                               "SELECT id, identifier, language FROM texts");
  const IdLock lockBefore = readLock(fixture.storyDir() + "/ids.lock");

  // A node written in front of the others, between the start and its old child.
  std::ifstream in(fixture.storyDir() + "/chapter01.yaml");
  std::string chapter((std::istreambuf_iterator<char>(in)), {});
  const std::string opening = "    children: [hello]\n";
  // Only the first match is replaced, which is the list of the start node. If the fixture's text
  // no longer holds this line, `find` gives npos and `replace` throws instead of building an
  // unchanged chapter.
  chapter.replace(chapter.find(opening), opening.size(),
                  "    children: [aside]\n\n  - label: aside\n    type: text\n"
                  "    text_id: {de: \"Moment\", en: \"Wait\"}\n    children: [hello]\n");
  fixture.write("chapter01.yaml", chapter);
  Diagnostics second;
  // The second build runs in the same folder and so finds the lock of the first. That is what
  // keeps the ids: `aside` stands before the old nodes in the file, and numbering by position
  // would shift them.
  ASSERT_EQ(buildStory(fixture, second), StoryCompiler::EXIT_OK) << messages(second);

  const IdLock lockAfter = readLock(fixture.storyDir() + "/ids.lock");
  const auto after = StoryFixture::query(fixture.output(), DEFAULT_DB_PASS,
                                         "SELECT id, type, payload FROM nodes ORDER BY id");
  ASSERT_EQ(after.size(), before.size() + 1);
  std::map<int64_t, Json> afterById;
  for (const Json& row : after) afterById[row["id"]] = row;
  // Payloads are not compared, since the start node's children do change; an old node has to keep
  // its id and its type.
  for (const Json& row : before) {
    ASSERT_TRUE(afterById.count(row["id"])) << row["id"];
    EXPECT_EQ(afterById[row["id"]]["type"], row["type"]);
  }
  const int64_t aside = lockAfter.id(IdLock::Table::Nodes, "aside").value();
  // The new node is numbered above all old ones and does not fill a gap between them.
  EXPECT_GT(aside, before.back()["id"].get<int64_t>());
  EXPECT_EQ(Json::parse(afterById[1185]["payload"].get<std::string>())["children"],
            Json::array({aside}));
  for (const Json& row : textsBefore)
    EXPECT_EQ(lockAfter.textId(row["identifier"], row["language"]), row["id"].get<int64_t>())
        << row["identifier"];
  // One new text in two languages takes two ids. A larger step would mean that existing texts were
  // numbered again or ids skipped.
  EXPECT_EQ(lockAfter.highestText(), lockBefore.highestText() + 2);
}

TEST(StoryBuild, OnlyTheRightKeyOpensTheFile) {
  StoryFixture fixture;
  fixture.copy("basic");
  Diagnostics diagnostics;
  StoryCompiler::Options options;
  options.storyDir = fixture.storyDir();
  options.output = fixture.output();
  // The hex form is turned into the key the options take, and the same value opens the file below.
  // The dereference relies on the digits being valid.
  options.key = *StoryCompiler::keyFromHex("00112233445566778899aabbccddeeff");
  ASSERT_EQ(StoryCompiler(options).build(diagnostics), StoryCompiler::EXIT_OK);

  EXPECT_EQ(StoryFixture::query(fixture.output(), options.key, "SELECT id FROM settings").size(),
            1u);
  // Another key must end in an exception; an empty result would look like a story without
  // settings.
  for (const std::string& wrong : {std::string(DEFAULT_DB_PASS), std::string()}) {
    EXPECT_THROW(StoryFixture::query(fixture.output(), wrong, "SELECT id FROM settings"),
                 std::runtime_error);
  }
}

TEST(StoryBuild, AFailedBuildKeepsThePreviousFile) {
  StoryFixture fixture;
  fixture.copy("basic");
  Diagnostics first;
  ASSERT_EQ(buildStory(fixture, first), StoryCompiler::EXIT_OK);
  // The write time can also give away a lock that was rewritten with the same content, which
  // comparing the text would miss.
  const auto lockBefore = std::filesystem::last_write_time(fixture.storyDir() + "/ids.lock");

  // The child `nowhere` names no node, so this chapter makes the second build fail although the
  // others are still correct.
  fixture.write("broken.yaml",
                "chapter: 2\nnodes:\n  - label: lost\n    type: text\n"
                "    children: [nowhere]\n");
  Diagnostics second;
  EXPECT_EQ(buildStory(fixture, second), StoryCompiler::EXIT_STORY_ERRORS);
  EXPECT_TRUE(second.hasErrors());
  // The 12 nodes are those of the first build; `lost` would have been the thirteenth.
  EXPECT_EQ(StoryFixture::query(fixture.output(), DEFAULT_DB_PASS, "SELECT id FROM nodes").size(),
            12u);
  EXPECT_EQ(std::filesystem::last_write_time(fixture.storyDir() + "/ids.lock"), lockBefore);
  std::vector<std::string> left;
  // The folder may hold nothing but the finished database, so a failed build must not leave a
  // half-written file behind.
  for (const auto& entry : std::filesystem::directory_iterator(fixture.root() + "/out"))
    left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"TorviaDB.db"});
}

// The story that ships: it must check clean, its committed lock must already hold every id,
// and it must carry the interface texts the start-up and the patched releases rely on.
TEST(ShippedStory, BuildsCleanWithTheCommittedLockAndTheAppTexts) {
  StoryFixture fixture;
  // The story is copied and built in the fixture's folder, so ids added by the build cannot end up
  // in the source tree's own lock.
  const std::filesystem::path source = std::string(VEDRA_TEST_SOURCE_DIR) + "/story";
  for (const auto& entry : std::filesystem::directory_iterator(source)) {
    const std::string ext = entry.path().extension().string();
    if (ext == ".yaml" || ext == ".lock")
      std::filesystem::copy_file(entry.path(), fixture.storyDir() / entry.path().filename());
  }
  StoryCompiler::Options options;
  options.storyDir = fixture.storyDir();
  options.output = fixture.output();
  // The compiler is kept in a variable because `summary()` is asked after the build.
  StoryCompiler compiler(options);
  Diagnostics diagnostics;
  ASSERT_EQ(compiler.build(diagnostics), StoryCompiler::EXIT_OK) << messages(diagnostics);
  EXPECT_EQ(diagnostics.entries().size(), 0u) << messages(diagnostics);
  EXPECT_FALSE(compiler.summary().lockChanged) << "story/ids.lock lacks ids: build and commit it";

  StoryFixture::Database db(fixture.output(), DEFAULT_DB_PASS);
  auto query = [&](const std::string& sql) { return db.query(sql); };
  for (const char* identifier :
       {"Ja", "Nein", "heute", "gestern", "con_error_1571", "enter_name", "push_popup_title",
        "push_popup_content", "waiting_skip_title", "waiting_skip_desc", "waiting_skip_notenough",
        "is_writing", "benutzer_online", "user_offline", "busy_minutes_plural", "busy_hours_plural",
        "Unsere Apps (Ads)"}) {
    // Two rows stand for the two languages. Only their number is checked here, not which languages
    // they are.
    EXPECT_EQ(
        query("SELECT language FROM texts WHERE identifier = '" + std::string(identifier) + "'")
            .size(),
        2u)
        << identifier;
  }
  // The shipped file states version 4, so it must already hold what patches 2 to 4 bring.
  EXPECT_EQ(query("SELECT id FROM texts WHERE id IN (6893, 6894, 7355, 7356, 7385, 7386, 7399, "
                  "7400, 7407, 7408, 7409, 7410, 7411, 7412, 7413, 7414, 7415, 7416, 7417, 7418)")
                .size(),
            20u);
  EXPECT_EQ(query("SELECT text FROM texts WHERE id = 6894")[0]["text"],
            "You don't want to wait any longer and want to go on with the story? With Skipcoins "
            "you can skip waiting times!");
  // Rows are compared whole and in order: sorted by `id`, the ad with `db_id` 4 comes before the
  // one with 3.
  EXPECT_EQ(query("SELECT db_id FROM ads ORDER BY id"),
            (std::vector<Json>{{{"db_id", 4}}, {{"db_id", 3}}}));
  // The row holds just the two selected columns, so it can be compared with a complete object. A
  // missing node would leave the result empty, with no element 0 to read.
  EXPECT_EQ(query("SELECT type, status FROM nodes WHERE id = 1185")[0],
            Json::parse(R"({"type":"start","status":"open"})"));
}

}  // namespace
}  // namespace vedra::story
