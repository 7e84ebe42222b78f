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

}  // namespace
}  // namespace fw
