/*
 * Builds nodes straight from row maps, without a database or engine, and checks what Node makes of
 * the payload text. The row's plain columns become fields, while the payload is parsed and read
 * through typed accessors that take a key. Content that cannot be used yields empty or bounded
 * values plus a description in the optional problems string, so a bad row still gives a usable
 * node.
 */
#include "model/Node.h"

#include <gtest/gtest.h>

namespace vedra {
namespace {

// Fixes the row except for its payload; the null chat_type_id is there to be read back as 0.
NodePtr nodeWith(const std::string& payload, std::string* problems = nullptr) {
  return Node::fromRow({{"id", 7},
                        {"type", "text"},
                        {"payload", payload},
                        {"status", "open"},
                        {"sort", 3},
                        {"date_start", 1000},
                        {"chat_type_id", nullptr}},
                       problems);
}

TEST(Node, ReadsTheRowAndItsPayload) {
  // Numbers written as strings count as well: "9" becomes child 9 and "30" becomes 30 seconds.
  NodePtr node = nodeWith(R"({"children":[8,"9"],"delay_busy":"30","is_stop":1,"text_id":"hi"})");
  EXPECT_EQ(node->id, 7);
  EXPECT_EQ(node->status, "open");
  EXPECT_EQ(node->sort, 3);
  EXPECT_EQ(node->date_start, 1000);
  EXPECT_EQ(node->chat_type_id, 0);
  EXPECT_EQ(node->children(), (std::vector<int64_t>{8, 9}));
  EXPECT_EQ(node->seconds("delay_busy"), 30);
  EXPECT_TRUE(node->flag("is_stop"));
  EXPECT_EQ(node->text("text_id"), "hi");
  EXPECT_FALSE(node->has("delay_writing"));
}

TEST(Node, UnusablePayloadsLeaveANodeWithoutContentAndSayWhy) {
  struct Case {
    const char* payload;
    const char* problem;  // part of the description; empty: none
    std::vector<int64_t> children;
  };
  const std::vector<Case> cases = {
      {R"({"children": [1, 2)", "not a JSON object", {}},
      {"[1, 2]", "not a JSON object", {}},
      {"", "not a JSON object", {}},
      {R"({"children": false})", "", {}},
      {R"({"children": 5})", "children is not a list", {}},
      {R"({"children": [1, "x", null, 2.5, 3]})", "which is no id", {1, 3}},
      {R"({"delay_busy": -5})", "outside 0 .. one year", {}},
      {R"({"delay_busy": 1e12})", "outside 0 .. one year", {}},
      {R"({"delay_writing": "soon"})", "is no number", {}},
      // Beyond what a row id holds: converting them was undefined behaviour.
      {R"({"children": [3e31, -1e19, 18446744073709551615, "9.3e18", 4]})", "which is no id", {4}},
      {R"({"children": [9223372036854775807, -9223372036854775808]})", "",
       {INT64_MAX, INT64_MIN}},
  };
  for (const Case& c : cases) {
    std::string problems;
    NodePtr node = nodeWith(c.payload, &problems);
    // Bad entries drop out one by one: of [1, "x", null, 2.5, 3] the ids 1 and 3 remain, although
    // a problem is reported.
    EXPECT_EQ(node->children(), c.children) << c.payload;
    if (*c.problem) {
      EXPECT_NE(problems.find(c.problem), std::string::npos) << c.payload << ": " << problems;
    } else {
      EXPECT_TRUE(problems.empty()) << c.payload << ": " << problems;
    }
  }
  // Absurd waits are held to 0 .. one year wherever they are used.
  EXPECT_EQ(nodeWith(R"({"delay_busy": -5})")->seconds("delay_busy"), 0);
  EXPECT_EQ(nodeWith(R"({"delay_busy": 1e12})")->seconds("delay_busy"), Node::MAX_DELAY_SECONDS);
  EXPECT_EQ(nodeWith(R"({"delay_busy": "x"})")->seconds("delay_busy"), 0);
}

TEST(Node, WritesOnlyItsOwnColumns) {
  NodePtr node = nodeWith("{}");
  EXPECT_TRUE(node->setColumn("status", "finished"));
  // Writing the payload column also renews the parsed content, so children() follows at once.
  EXPECT_TRUE(node->setColumn("payload", R"({"children":[3]})"));
  EXPECT_FALSE(node->setColumn("id", 99));
  // The name has to match a known column as a whole; "status" at its front does not help.
  EXPECT_FALSE(node->setColumn("status; DROP TABLE nodes", "x"));
  EXPECT_EQ(node->status, "finished");
  EXPECT_EQ(node->children(), std::vector<int64_t>{3});
  EXPECT_EQ(node->id, 7);
}

}  // namespace
}  // namespace vedra
