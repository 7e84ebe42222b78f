// The process's resident memory, read and given back, against the real allocator.
#include "framework/core/Memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace fw {
namespace {

// Many mid-sized pieces with every fourth kept: the free ones cannot shrink the heap from its
// end, so only giving back returns their pages.
TEST(MemoryTest, FreedPiecesBetweenLiveOnesGoBackToTheSystemWhenGivenBack) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer holds freed memory back on purpose";
#endif
  constexpr size_t kPieces = 16384, kSize = 4096;  // 64 MB
  std::vector<std::unique_ptr<char[]>> pieces;
  pieces.reserve(kPieces);
  const long before = memory::residentKb();
  ASSERT_GT(before, 0);
  for (size_t i = 0; i < kPieces; ++i) {
    pieces.emplace_back(new char[kSize]);
    std::memset(pieces.back().get(), 1, kSize);
  }
  const long full = memory::residentKb();
  EXPECT_GT(full - before, 50 * 1024);
  for (size_t i = 0; i < kPieces; ++i) {
    if (i % 4 != 0) pieces[i].reset();
  }
  memory::giveBack();
  EXPECT_LT(memory::residentKb(), full - 30 * 1024);
}

// A picture freed while something small lives after it: before, once one large block had been
// freed, the next ones came from the heap and their pages stayed with the process.
TEST(MemoryTest, ALargeBlockGoesBackToTheSystemTheMomentItIsFreed) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer holds freed memory back on purpose";
#endif
  memory::keepLargeBlocksApart();
  constexpr size_t kMb = 1024 * 1024;
  {
    std::unique_ptr<char[]> first(new char[24 * kMb]);
    std::memset(first.get(), 1, 24 * kMb);
  }
  const long before = memory::residentKb();
  std::unique_ptr<char[]> picture(new char[8 * kMb]);
  std::memset(picture.get(), 1, 8 * kMb);
  auto after = std::make_unique<std::vector<char>>(64, 'x');
  EXPECT_GT(memory::residentKb(), before + 6 * 1024);
  picture.reset();
  EXPECT_LT(memory::residentKb(), before + 2 * 1024);
}

}  // namespace
}  // namespace fw
