/*
 * Sends values and SQL text through a real database connection and checks what is stored, what
 * comes back and what is logged. The fixture opens a fresh working copy with no transaction delay
 * and adds table v, so each test starts with it empty. Calls only queue work, and their callbacks
 * write into locals, so a test runs the loop with drain or rows before it looks at a result.
 */
#include "utils/connection/local/DBStatement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/utils/connection/local/TestDatabase.h"

namespace vedra {
namespace {

using testdb::Connection;
using testdb::LogRecorder;

class DBStatementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    c.ship();
    ASSERT_TRUE(c.open(0));
    // Column x has no declared type, so SQLite stores each value in its own storage class instead
    // of converting it.
    ASSERT_TRUE(c.rows("CREATE TABLE v (id INTEGER PRIMARY KEY, x)").has_value());
  }
  // Stores one value through exec and reads it back with its storage class.
  DBRow roundTrip(const DBValue& value) {
    std::optional<int64_t> id;
    c.db->exec("INSERT INTO v (x) VALUES (?)", DBParams::array({value}),
               [&](std::optional<int64_t> r) { id = r; });
    c.drain();
    EXPECT_TRUE(id.has_value());
    // If the insert failed, -1 matches no row and at(0) throws instead of comparing a wrong row.
    return c.rows("SELECT x, typeof(x) AS type FROM v WHERE id = ?", id.value_or(-1))->at(0);
  }
  Connection c;
};

TEST_F(DBStatementTest, ValuesKeepTheirTypesAndTextStaysAValue) {
  struct Case {
    DBValue in;
    DBValue out;
    const char* type;
  };
  // Pasted into the SQL, the quote would end the literal and the DROP would run; bound, it is
  // plain text.
  const std::string hostile = "Robert'); DROP TABLE v; --\"%\\n";
  // Two inputs change on the way: true returns as integer 1 and an object as its JSON text. An
  // empty blob must stay a blob, not become NULL.
  const std::vector<Case> cases = {
      {42, 42, "integer"},
      {INT64_MIN, INT64_MIN, "integer"},
      {0.5, 0.5, "real"},
      {"O'Neil \"Ö\" 💬", "O'Neil \"Ö\" 💬", "text"},
      {hostile, hostile, "text"},
      {nullptr, nullptr, "null"},
      {true, 1, "integer"},
      {DBValue::binary({0, 1, 2, 255}), DBValue::binary({0, 1, 2, 255}), "blob"},
      {DBValue::binary({}), DBValue::binary({}), "blob"},
      {DBValue{{"colors", {1, 2}}}, "{\"colors\":[1,2]}", "text"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.in.dump());
    DBRow row = roundTrip(test.in);
    EXPECT_EQ(row["x"], test.out);
    EXPECT_EQ(row["type"], test.type);
  }
  EXPECT_EQ(c.rows("SELECT count(*) AS n FROM v")->at(0)["n"], cases.size());
}

TEST_F(DBStatementTest, NamedAndPositionalValuesMustMatchThePlaceholders) {
  struct Case {
    const char* sql;
    DBParams params;
    const char* error;  // empty: succeeds
  };
  // A name matches with or without its prefix, and a spare named value is ignored, while a spare
  // positional one is an error. A bare 4 counts as one value.
  const std::vector<Case> cases = {
      {"INSERT INTO v (x) VALUES (:a)", {{"a", 1}}, ""},
      {"INSERT INTO v (x) VALUES (@a)", {{"@a", 2}}, ""},
      {"INSERT INTO v (x) VALUES ($a)", {{"a", 3}, {"unused", 9}}, ""},
      {"INSERT INTO v (x) VALUES (?)", 4, ""},
      {"INSERT INTO v (x) VALUES (?)", DBParams::array({1, 2}), "1 placeholders but 2 values"},
      {"INSERT INTO v (x) VALUES (?)", nullptr, "1 placeholders but no values"},
      {"INSERT INTO v (x) VALUES (:a)", {{"b", 1}}, "no value for placeholder :a"},
      {"INSERT INTO v (x) VALUES (?)", {{"a", 1}}, "has no name but the values are named"},
  };
  LogRecorder log;
  for (const Case& test : cases) {
    SCOPED_TRACE(test.sql + std::string(" ") + test.params.dump());
    // Starts filled, so a refused statement passes only if its callback ran and delivered an empty
    // result.
    std::optional<int64_t> id = -1;
    c.db->exec(test.sql, test.params, [&](std::optional<int64_t> r) { id = r; });
    ASSERT_TRUE(c.drain());
    EXPECT_EQ(id.has_value(), std::string(test.error).empty());
    if (*test.error) {
      EXPECT_TRUE(log.has(test.error));
    }
  }
  // Binding just the first of the two surplus values would show here as an extra 1.
  EXPECT_EQ(c.rows("SELECT group_concat(x) AS xs FROM v")->at(0)["xs"], "1,2,3,4");
}

TEST_F(DBStatementTest, ATextOfSeveralStatementsRunsThemAllInOrder) {
  std::optional<int64_t> id;
  c.db->exec("CREATE TABLE m (x); INSERT INTO m VALUES (7);; -- done\n",
             [&](std::optional<int64_t> r) { id = r; });
  ASSERT_TRUE(c.drain());
  ASSERT_TRUE(id.has_value());
  EXPECT_EQ(*id, 1);
  // Rows of both SELECTs arrive in one result: 7 from the first, then 7 + 1 = 8.
  auto rows = c.rows("SELECT x FROM m; SELECT x + 1 AS x FROM m");
  ASSERT_TRUE(rows.has_value());
  ASSERT_EQ(rows->size(), 2u);
  EXPECT_EQ(rows->at(1)["x"], 8);
  // A reused statement carries no value over from its previous run.
  c.rows("SELECT ? AS a", "first");
  EXPECT_EQ(c.rows("SELECT ? AS a", "second")->at(0)["a"], "second");
}

}  // namespace
}  // namespace vedra
