/*
 * Checks how rows of the chat_types table become chat types: their colours, which one is active
 * and how a switch is stored. The tests that need a database start a "branches" game and then ask
 * the world's ChatTypesModel, so edits to the table have to come before the start. The colour test
 * needs no game, as it fills a ChatType by hand.
 */
#include "model/ChatTypesModel.h"

#include <gtest/gtest.h>

#include "EngineGame.h"

namespace vedra {
namespace {

using enginetest::EngineGame;
using testdb::LogRecorder;

TEST(ChatTypesModel, LoadsTheTypesWithTheirPalettes) {
  EngineGame game("branches");
  // Row 3 does not parse as JSON, yet it must still load, with an empty palette.
  game.patch(
      "UPDATE chat_types SET payload = '{\"message_left\": 7}' WHERE id = 2;"
      "INSERT INTO chat_types (id, name, active, default_type, payload) VALUES (3, 'Broken', 0, 0, "
      "'not json')");
  // Has to exist before the start, because the palette warning is logged during loading.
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

// The compiled story stores its colours as numbers; a patch may write them as text.
TEST(ChatTypesModel, APaletteColourReadsAsNumberOrAsText) {
  struct Case {
    nlohmann::json value;
    uint32_t expected;
  };
  // Zero is a real colour, not a missing one. Text needs its "#", and 0x1000000 is one past the
  // largest colour, so both "20160C" and that number give the fallback 0x123456.
  const std::vector<Case> cases = {
      {0xFF6A5E, 0xFF6A5E},  {0, 0},
      {"#20160C", 0x20160C}, {"20160C", 0x123456},
      {-1, 0x123456},        {0x1000000, 0x123456},
      {1.5, 0x123456},       {nullptr, 0x123456},
  };
  for (const Case& c : cases) {
    ChatType type;
    type.colors = {{"page_title", c.value}};
    EXPECT_EQ(type.color("page_title", 0x123456), c.expected) << c.value.dump();
  }
  EXPECT_EQ(ChatType().color("page_title", 0x123456), 0x123456u);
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
  // Choosing type 1, already active, still runs the callback; the unknown id 9 does not, and
  // leaves type 1 active.
  const std::vector<Case> cases = {{2, true, 2}, {1, true, 1}, {9, false, 1}};
  for (const Case& c : cases) {
    // A new game for each case, so that every switch starts from type 1.
    EngineGame game("branches");
    game.start(false);
    ChatTypesModel& types = *game.world().chatTypesModel();
    bool done = false;
    types.setTypeActive(c.id, [&] { done = true; });
    game.world().settle();
    EXPECT_EQ(done, c.done) << c.id;
    EXPECT_EQ(types.getActiveType()->id, c.active) << c.id;
    auto rows = game.query("SELECT id FROM chat_types WHERE active = 1");
    // Exactly one row may be active, so the switch must also clear the old one.
    ASSERT_TRUE(rows && rows->size() == 1) << c.id;
    EXPECT_EQ(rows->front()["id"], c.active) << c.id;
  }
}

}  // namespace
}  // namespace vedra
