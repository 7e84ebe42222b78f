/*
 * Checks how the server's game.json becomes the values sent to devices and the list of promoted
 * apps. The rule throughout is that single bad members cost a warning and fall back to a default
 * or are left out, while a text that is no JSON object fails as a whole with an error.
 */
#include "server/GameValues.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vedra::server {
namespace {

using nlohmann::json;

// Compared for equality with deviceAnswer(), so a member added to the answer or dropped from it
// must be changed here as well.
const json DEFAULTS = {{"skipcosts_multiplier", 10},
                       {"skipcosts_max", 75},
                       {"reward_fbshare", 60},
                       {"reward_storelink", 60},
                       {"premium_currency_start", 50}};

TEST(GameValuesTest, AMissingFileGivesTheDefaults) {
  std::vector<std::string> warnings;
  std::string error;
  auto values = GameValues::load("/nonexistent/game.json", &warnings, &error);
  ASSERT_TRUE(values);
  EXPECT_EQ(values->deviceAnswer(), DEFAULTS);
  EXPECT_EQ(values->promotedApps(), json::array());
  // Running without the file is a normal setup and not worth a warning.
  EXPECT_TRUE(warnings.empty());
}

TEST(GameValuesTest, MembersOfTheWrongKindKeepTheirDefaultAndAreReported) {
  struct Case {
    const char* name;
    json file;
    json answerChanges;  // members of deviceAnswer() that differ from the defaults
    size_t apps;
    size_t warnings;
  };
  const json app = {{"id", 4}, {"title_en", "Other"}, {"image_width", 180}};
  // One warning is due for each rejected item. In the second case these are a text, a negative
  // number and a fraction, so 3. In the third, four of the five list entries are broken, which
  // leaves 1 app and 4 warnings.
  const std::vector<Case> cases = {
      {"one value", {{"skipcosts_max", 60}}, {{"skipcosts_max", 60}}, 0, 0},
      {"values of the wrong kind",
       {{"skipcosts_max", "60"}, {"reward_fbshare", -1}, {"premium_currency_start", 2.5}},
       json::object(),
       0,
       3},
      {"promoted apps, the broken ones left out",
       {{"unserespiele",
         {app,
          {{"id", "x"}},
          5,
          {{"id", 3}, {"title_de", 7}},
          {{"id", 2}, {"image_height", "9"}}}}},
       json::object(),
       1,
       4},
      {"promoted apps not a list", {{"unserespiele", {{"id", 4}}}}, json::object(), 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> warnings;
    std::string error;
    auto values = GameValues::parse(c.file.dump(), &warnings, &error);
    ASSERT_TRUE(values) << error;
    // Starts from the defaults and overwrites the named members, so a rejected value must show its
    // default.
    json expected = DEFAULTS;
    expected.update(c.answerChanges);
    EXPECT_EQ(values->deviceAnswer(), expected);
    EXPECT_EQ(values->promotedApps().size(), c.apps);
    EXPECT_EQ(warnings.size(), c.warnings);
  }
}

TEST(GameValuesTest, APromotedAppCarriesEveryMemberTheGameReads) {
  std::vector<std::string> warnings;
  std::string error;
  auto values =
      GameValues::parse(R"({"unserespiele":[{"id":4,"title_de":"Andere"}]})", &warnings, &error);
  ASSERT_TRUE(values);
  // The entry gives two members; the rest must be filled in, so that the game finds each key it
  // looks up.
  const json& app = values->promotedApps().at(0);
  for (const char* key : {"id", "title_de", "title_en", "description_de", "description_en",
                          "image_path", "image_name", "banner_path", "banner_name", "image_width",
                          "image_height", "link_ios", "link_android"}) {
    EXPECT_TRUE(app.contains(key)) << key;
  }
  EXPECT_EQ(app["title_de"], "Andere");
  EXPECT_EQ(app["image_width"], 0);
}

TEST(GameValuesTest, AFileThatIsNotAJsonObjectIsAnError) {
  // "[1]" is valid JSON but no object. Empty text is an error too, unlike an absent file.
  for (const char* text : {"{not json", "[1]", ""}) {
    std::vector<std::string> warnings;
    std::string error;
    EXPECT_FALSE(GameValues::parse(text, &warnings, &error)) << text;
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace vedra::server
