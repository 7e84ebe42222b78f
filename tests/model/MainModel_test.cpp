#include "model/MainModel.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "DBPatcher.h"
#include "model/LanguageModel.h"
#include "tests/model/TestHost.h"

namespace vedra {
namespace {

using testdb::Connection;
using testdb::TestHost;

TEST(MainModel, RandomRangeDrawsEveryWholeNumberBetweenBothEnds) {
  std::set<int64_t> seen;
  for (int i = 0; i < 2000; ++i) seen.insert(MainModel::randomRange(3, 5));
  EXPECT_EQ(seen, (std::set<int64_t>{3, 4, 5}));
  EXPECT_EQ(MainModel::randomRange(7, 7), 7);
  for (int i = 0; i < 100; ++i) {
    int64_t v = MainModel::randomRange(5, 3);
    EXPECT_TRUE(v >= 3 && v <= 5);
  }
}

// A reload drops every model while its reads are still queued; the results that arrive later
// must reach nobody (AddressSanitizer sees any access to a dropped model).
TEST(MainModel, ModelsDroppedByAReloadAreNeverReachedByTheirPendingResults) {
  Connection c;
  c.ship(1, 1);
  ASSERT_TRUE(c.open(0));
  TestHost host(c);
  int patched = 0;
  for (int game = 0; game < 3; ++game) {
    host.loadSettings();
    auto patcher = std::make_unique<DBPatcher>(host, DBPatcher::Options{}, [&] { ++patched; });
    auto texts = std::make_shared<LanguageModel>(host);
    host.settings->setSetting("sound", game);
    c.loop.runUntil([] { return false; }, 20);  // some results arrive, most are pending
    texts.reset();
    patcher.reset();
    host.settings.reset();
  }
  SettingsModel& last = host.loadSettings();
  LanguageModel texts(host);
  bool ready = false;
  texts.addEventListener(MainModel::INIT, [&](fw::Event&) { ready = true; });
  ASSERT_TRUE(c.drain());
  EXPECT_TRUE(ready);
  EXPECT_EQ(last.getSetting("sound"), 2);
  EXPECT_LE(patched, 3);
}

}  // namespace
}  // namespace vedra
