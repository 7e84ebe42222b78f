// The busy line's countdown phrase of the bottom bar.
#include "view/components/chat/ChatBottom.h"

#include <gtest/gtest.h>

namespace vedra {
namespace {

TEST(ChatBottom, TheBusyPhraseRoundsTheRemainingWaitUp) {
  auto text = [](const std::string& key) {
    return key.find("plural") != std::string::npos ? key + " %s" : key;
  };
  struct Case {
    int64_t remainingMs;
    const char* phrase;
  } cases[] = {
      {59 * 60000 + 30000, "busy_minutes_plural 60"},
      {3600000, "busy_hours_singular"},
      {3600000 + 60000, "busy_hours_plural 2"},
      {30000, "busy_minutes_singular"},
      {61000, "busy_minutes_plural 2"},
      {-1, "busy_minutes_singular"},  // no countdown at all
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.remainingMs);
    EXPECT_EQ(ChatBottom::busyPhrase(c.remainingMs, text), c.phrase);
  }
}

}  // namespace
}  // namespace vedra
