// What the desktop says about itself: the player's language from the preferred locales and the
// system's real name and version.
#include "framework/platform/PlatformInfo.h"

#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fw {
namespace {

// Sets the locale variables for one case and puts them back afterwards.
class LocaleScope {
 public:
  explicit LocaleScope(const char* value) {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
      const char* old = std::getenv(name);
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      if (value) {
        setenv(name, value, 1);
      } else {
        unsetenv(name);
      }
    }
  }
  ~LocaleScope() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name, value->c_str(), 1);
      } else {
        unsetenv(name);
      }
    }
  }

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(PlatformInfo, TheLanguageIsThatOfTheFirstPreferredLocale) {
  struct Case {
    const char* locale;
    const char* language;
  };
  for (const Case& c : {Case{"de_DE.UTF-8", "de"}, Case{"de_AT", "de"}, Case{"en_GB.UTF-8", "en"},
                        Case{"fr_FR.UTF-8", "fr"}}) {
    LocaleScope scope(c.locale);
    EXPECT_EQ(PlatformInfo::read().language, c.language) << c.locale;
  }
}

TEST(PlatformInfo, TheSystemIsDescribedByItsNameAndVersion) {
  struct utsname system {};
  ASSERT_EQ(uname(&system), 0);
  const PlatformInfo info = PlatformInfo::read();
  EXPECT_EQ(info.osString.rfind(std::string(system.sysname) + " " + system.release, 0), 0u)
      << info.osString;
  EXPECT_FALSE(info.manufacturer.empty());
}

}  // namespace
}  // namespace fw
