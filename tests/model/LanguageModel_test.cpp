/*
 * Checks how texts are looked up by identifier, using a real database and a host that fills in
 * input variables. The fixture ships a set of texts, and load() builds a model and runs the loop
 * until its INIT event. Lookups then show the current language, the identifier as the fallback,
 * and the effect of a reload.
 */
#include "model/LanguageModel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/model/TestHost.h"

namespace vedra {
namespace {

using testdb::Connection;
using testdb::LogRecorder;
using testdb::TestHost;

// In this raw string \n stays a backslash and an n, so the lookup returning real line breaks
// proves that the model converts them. An unknown identifier with the same two characters comes
// back unconverted.
const char* TEXTS = R"sql(
  UPDATE settings SET language = 'de';
  INSERT INTO texts (id, identifier, language, text) VALUES
    (1, 'greeting', 'de', 'Hallo %username%!'),
    (2, 'greeting', 'en', 'Hello %username%!'),
    (3, 'two_lines', 'de', 'eins\nzwei\ndrei'),
    (4, 'only_en', 'en', 'English only'),
    (5, 'price', 'de', '%s Skipcoins'),
    (6, 'empty', 'de', ''),
    (7, 'no_text', 'de', NULL),
    (8, 'twice', 'de', 'first'),
    (9, 'twice', 'de', 'second'),
    (10, 'Ja', 'de', 'Ja');
)sql";

class LanguageModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    c.ship(4, 4, TEXTS);
    ASSERT_TRUE(c.open(0));
    host.inputs["username"] = "Alex";
  }
  // The listener is added before the loop runs, so the INIT that ends the wait cannot be missed.
  // It stays attached and also counts later reloads.
  LanguageModel& load() {
    lang = std::make_shared<LanguageModel>(host);
    inits = 0;
    lang->addEventListener(MainModel::INIT, [this](fw::Event&) { ++inits; });
    c.loop.runUntil([&] { return inits > 0; });
    return *lang;
  }
  Connection c;
  TestHost host{c};
  std::shared_ptr<LanguageModel> lang;
  int inits = 0;
};

TEST_F(LanguageModelTest, GivesTheTextOfTheCurrentLanguageOrTheIdentifier) {
  LanguageModel& texts = load();
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"greeting", "Hallo Alex!"},
      {"two_lines", "eins\nzwei\ndrei"},
      {"only_en", "only_en"},  // no fallback to the other language
      {"missing\\nkey", "missing\\nkey"},
      {"price", "%s Skipcoins"},
      {"empty", ""},
      {"no_text", "no_text"},
      {"twice", "second"},
      {"Ja", "Ja"},
  };
  for (const auto& [key, shown] : cases) EXPECT_EQ(texts.getLang(key), shown) << key;
  // Only the host's map changes here; the model is not reloaded.
  host.inputs["username"] = "Bea";  // filled in at every lookup
  EXPECT_EQ(texts.getLang("greeting"), "Hallo Bea!");
}

TEST_F(LanguageModelTest, LoadsTheLanguageOfTheSettingsRowAndNewTextsOnReload) {
  c.db->exec("UPDATE settings SET language = 'en'");
  LanguageModel& texts = load();
  EXPECT_EQ(texts.getLang("greeting"), "Hello Alex!");
  EXPECT_EQ(texts.getLang("only_en"), "English only");
  EXPECT_EQ(texts.getLang("two_lines"), "two_lines");

  c.db->exec("UPDATE texts SET text = 'Hi!' WHERE id = 2");
  ASSERT_TRUE(c.drain());
  EXPECT_EQ(texts.getLang("greeting"), "Hello Alex!");  // not before the reload
  texts.reloadEntries();
  ASSERT_TRUE(c.drain());
  EXPECT_EQ(inits, 2);
  EXPECT_EQ(texts.getLang("greeting"), "Hi!");
}

// INIT must come even when the read fails, otherwise load() would wait in vain. The recorder is
// set up first to catch the message logged during loading.
TEST_F(LanguageModelTest, UnreadableTextsAreReportedAndIdentifiersShown) {
  LogRecorder log;
  c.db->exec("DROP TABLE texts");
  LanguageModel& texts = load();
  EXPECT_EQ(inits, 1);
  EXPECT_EQ(texts.getLang("Nein"), "Nein");
  EXPECT_TRUE(log.has("LanguageModel: the texts cannot be read"));
}

}  // namespace
}  // namespace vedra
