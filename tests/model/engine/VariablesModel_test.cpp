/*
 * Loads the variables of a small game and checks looking them up, inserting them into texts and
 * saving them. The pointers handed out lead to the model's own variables, so a test assigns a
 * value through one and then lets insertVars() or saveVariable() work with it.
 */
#include "model/VariablesModel.h"

#include <gtest/gtest.h>

#include "EngineGame.h"

namespace vedra {
namespace {

using enginetest::EngineGame;

TEST(VariablesModel, FindsVariablesByIdInEitherFormAndByName) {
  EngineGame game("branches");
  game.start(false);
  VariablesModel& variables = *game.world().variablesModel();
  ASSERT_EQ(variables.variables().size(), 3u);
  EXPECT_EQ(variables.getVariableById(2)->name, "trust");
  EXPECT_EQ(variables.getVariableById("2")->name, "trust");
  EXPECT_EQ(variables.getVariableById(99), nullptr);
  // Text that is no number and null both find nothing; neither is taken for some default id.
  EXPECT_EQ(variables.getVariableById("two"), nullptr);
  EXPECT_EQ(variables.getVariableById(nullptr), nullptr);
  EXPECT_EQ(variables.getVariableByName("score")->id, 3);
  EXPECT_EQ(variables.getVariableByName("nobody"), nullptr);
  // Loaded values are text, whatever they look like.
  EXPECT_EQ(variables.getVariableByName("trust")->value, "0");
}

TEST(VariablesModel, QuotesInputVariablesOnly) {
  EngineGame game("branches");
  game.patch("UPDATE variables SET value = 'Jo' WHERE name = 'username'");
  game.start(false);
  VariablesModel& variables = *game.world().variablesModel();
  // trust exists but is no input variable, so it keeps its percent signs just like the unknown
  // name.
  EXPECT_EQ(variables.insertVars("%username%, %username%! %trust% %missing%"),
            "Jo, Jo! %trust% %missing%");
  variables.getVariableByName("username")->value = "%username%";  // no endless replacing
  EXPECT_EQ(variables.insertVars("Hi %username%"), "Hi %username%");
}

TEST(VariablesModel, SavesValuesAsTheirText) {
  EngineGame game("branches");
  game.start(false);
  VariablesModel& variables = *game.world().variablesModel();
  const std::vector<std::pair<nlohmann::json, std::string>> cases = {
      {"O'Brien \"the\" 3rd", "O'Brien \"the\" 3rd"},
      {4, "4"},
      {2.5, "2.5"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
  };
  VariablePtr name = variables.getVariableByName("username");
  for (const auto& [value, stored] : cases) {
    name->value = value;
    bool saved = false;
    // The callback writes to a local of this loop round, so settle() has to run before the round
    // ends.
    variables.saveVariable(name, [&] { saved = true; });
    game.world().settle();
    EXPECT_TRUE(saved);
    EXPECT_EQ(game.query("SELECT value FROM variables WHERE id = 1")->front()["value"], stored);
  }
  // Starting again on the same database shows what was really stored: NaN, the last case, comes
  // back as the text "NaN".
  game.crash();
  game.start(false);
  EXPECT_EQ(game.world().variablesModel()->getVariableByName("username")->value, "NaN");
}

}  // namespace
}  // namespace vedra
