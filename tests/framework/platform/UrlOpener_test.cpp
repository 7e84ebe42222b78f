// Only web addresses reach the browser: an address from a server must never start a program or
// open a local file.
#include "framework/services/UrlOpener.h"

#include <gtest/gtest.h>

namespace fw {
namespace {

TEST(UrlOpener, OpensWebAddressesAndRefusesEverythingElse) {
  struct Case {
    const char* url;
    bool opened;
  };
  const Case cases[] = {
      {"https://www.vedra-game.example/de/", true},
      {"http://play.google.com/store/apps/details?id=example.vedra", true},
      {"HTTPS://apps.apple.com/app/id1", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"/usr/bin/xterm", false},
      {"https://", false},
      {"https://example.com/ --new-window", false},
      {"https://example.com/\n--help", false},
      {"", false},
  };
  RecordingUrlOpener opener;
  for (const Case& c : cases) {
    opener.opened.clear();
    EXPECT_EQ(opener.open(c.url), c.opened) << c.url;
    EXPECT_EQ(opener.opened.size(), c.opened ? 1u : 0u) << c.url;
  }
}

}  // namespace
}  // namespace fw
