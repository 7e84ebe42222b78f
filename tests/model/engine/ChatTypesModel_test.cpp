#include "model/ChatTypesModel.h"

#include <gtest/gtest.h>

#include "EngineGame.h"

namespace vedra {
namespace {

using enginetest::EngineGame;
using testdb::LogRecorder;

TEST(ChatTypesModel, LoadsTheTypesWithTheirPalettes) {
  EngineGame game("branches");
  game.patch(
      "UPDATE chat_types SET payload = '{\"message_left\": 7}' WHERE id = 2;"
      "INSERT INTO chat_types (id, name, active, default_type, payload) VALUES (3, 'Broken', 0, 0, "
      "'not json')");
  LogRecorder log;
  game.start(false);
  ChatTypesModel& types = *game.world().chatTypesModel();
  ASSERT_EQ(types.chatTypes().size(), 3u);
  ChatTypePtr active = types.getActiveType();
  ASSERT_NE(active, nullptr);
  EXPECT_EQ(active->id, 1);
  EXPECT_EQ(active->username_left, "Torvia");
  EXPECT_TRUE(active->isDefault());
  EXPECT_EQ(active->colors["message_right"], 2);               // the payload's `colors`
  EXPECT_EQ(types.getTypeById(2)->colors["message_left"], 7);  // the payload itself
  EXPECT_TRUE(types.getTypeById(3)->colors.empty());
  EXPECT_TRUE(log.has("chat type 3 has no palette"));
  EXPECT_EQ(types.getTypeById(4), nullptr);
}

// The story compiler stores a palette's colours as numbers; a payload written by hand may say
// "#RRGGBB". Either is the colour; anything else is no colour.
TEST(ChatTypesModel, APalettesColoursAreReadAsNumbersOrAsHexText) {
  ChatType type;
  type.colors = {{"number", 0xB59A78}, {"black", 0},      {"text", "#20160C"},
                 {"short", "#FFF"},    {"word", "amber"}, {"negative", -1},
                 {"wide", 0x1000000},  {"fraction", 0.5}, {"list", {1, 2}}};
  const std::vector<std::pair<std::string, uint32_t>> cases = {
      {"number", 0xB59A78}, {"black", 0},           {"text", 0x20160C}, {"short", 0x123456},
      {"word", 0x123456},   {"negative", 0x123456}, {"wide", 0x123456}, {"fraction", 0x123456},
      {"list", 0x123456},   {"absent", 0x123456}};
  for (const auto& [key, expected] : cases) EXPECT_EQ(type.color(key, 0x123456), expected) << key;
}

TEST(ChatTypesModel, WithoutAnActiveTypeThereIsNone) {
  EngineGame game("branches");
  game.patch("UPDATE chat_types SET active = 0");
  EXPECT_THROW(game.start(false), std::runtime_error);  // start-up cannot go on without one
  EXPECT_EQ(game.world().chatTypesModel()->getActiveType(), nullptr);
}

TEST(ChatTypesModel, SwitchesTheActiveTypeInMemoryAndInTheTable) {
  struct Case {
    int64_t id;
    bool done;       // the callback runs
    int64_t active;  // afterwards, in memory and in the table
  };
  const std::vector<Case> cases = {{2, true, 2}, {1, true, 1}, {9, false, 1}};
  for (const Case& c : cases) {
    EngineGame game("branches");
    game.start(false);
    ChatTypesModel& types = *game.world().chatTypesModel();
    bool done = false;
    types.setTypeActive(c.id, [&] { done = true; });
    game.world().settle();
    EXPECT_EQ(done, c.done) << c.id;
    EXPECT_EQ(types.getActiveType()->id, c.active) << c.id;
    auto rows = game.query("SELECT id FROM chat_types WHERE active = 1");
    ASSERT_TRUE(rows && rows->size() == 1) << c.id;
    EXPECT_EQ(rows->front()["id"], c.active) << c.id;
  }
}

}  // namespace
}  // namespace vedra
