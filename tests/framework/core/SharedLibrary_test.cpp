#include "framework/core/SharedLibrary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

// Declared for the table only: no library defines it.
extern "C" double vedra_nowhere_defined(double);

namespace {

#define PRESENT(X) X(cos) X(sqrt)
#define ONE_MISSING(X) X(cos) X(vedra_nowhere_defined)

struct MathTable {
  PRESENT(VEDRA_LIBRARY_ENTRY)
  std::string error;
};
struct MathWithGap {
  ONE_MISSING(VEDRA_LIBRARY_ENTRY)
  std::string error;
};
struct AbsentTable {
  PRESENT(VEDRA_LIBRARY_ENTRY)
  std::string error;
};

VEDRA_LIBRARY_TABLE(MathTable, mathTable, "libm.so.6", "the maths library", PRESENT)
#if VEDRA_LAZY_LIBRARIES
VEDRA_LIBRARY_TABLE(MathWithGap, mathWithGap, "libm.so.6", "the maths library", ONE_MISSING)
VEDRA_LIBRARY_TABLE(AbsentTable, absentTable, "libvedra-not-installed.so.1", "a missing library",
                    PRESENT)
#endif

TEST(SharedLibraryTest, ATableCallsTheLibrarysOwnFunctions) {
  const MathTable& table = mathTable();
  EXPECT_EQ(table.error, "");
  ASSERT_NE(table.cos, nullptr);
  EXPECT_DOUBLE_EQ(table.cos(0.0), 1.0);
  EXPECT_DOUBLE_EQ(table.sqrt(2.25), 1.5);
  EXPECT_EQ(&mathTable(), &table) << "filled once";
}

// What is missing is said by name, so a player's log tells which package to install, and the
// callers see it before they call anything.
TEST(SharedLibraryTest, AMissingLibraryOrFunctionIsNamedInTheError) {
#if VEDRA_LAZY_LIBRARIES
  const AbsentTable& absent = absentTable();
  EXPECT_EQ(absent.cos, nullptr);
  EXPECT_EQ(absent.sqrt, nullptr);
  EXPECT_NE(absent.error.find("a missing library (libvedra-not-installed.so.1) cannot be loaded: "),
            std::string::npos)
      << absent.error;

  const MathWithGap& gap = mathWithGap();
  EXPECT_NE(gap.cos, nullptr);
  EXPECT_EQ(gap.vedra_nowhere_defined, nullptr);
  EXPECT_EQ(gap.error, "the maths library (libm.so.6) has no vedra_nowhere_defined");
#else
  GTEST_SKIP() << "this build links its libraries";
#endif
}

}  // namespace
