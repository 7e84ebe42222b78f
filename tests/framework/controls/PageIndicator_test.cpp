#include "framework/controls/PageIndicator.h"

#include <gtest/gtest.h>

#include "StageFixture.h"

namespace {

TEST(PageIndicator, LaysOutItsSymbolsAndATapSelectsTheNearest) {
  StageFixture f;
  auto indicator = f.stage->addChild(std::make_shared<fw::PageIndicator>(
      fw::Texture::fromColor(10, 10, 0xFF888888), fw::Texture::fromColor(12, 12, 0xFFFFFFFF), 5));
  indicator->setSymbolSizes(30, 30, 34, 35);
  indicator->setPageCount(3);
  indicator->setPosition(100, 500);
  // 34 + 5 + 30 + 5 + 30, as high as the tallest symbol.
  EXPECT_EQ(indicator->width(), 104);
  EXPECT_EQ(indicator->height(), 35);
  std::vector<int> changes;
  indicator->addEventListener(fw::PageIndicator::CHANGE,
                              [&](fw::Event& e) { changes.push_back(e.data["selectedIndex"]); });

  f.tap(100 + 90, 517);  // on the third symbol
  EXPECT_EQ(indicator->selectedIndex(), 2);
  // Now 30 + 5 + 30 + 5 + 34: the first symbol's centre is at 15.
  f.tap(100 + 12, 517);
  EXPECT_EQ(indicator->selectedIndex(), 0);
  indicator->setSelectedIndex(7);  // clamped to the last page
  indicator->setSelectedIndex(2);  // no change
  EXPECT_EQ(changes, (std::vector<int>{2, 0, 2}));
  indicator->setPageCount(1);
  EXPECT_EQ(indicator->selectedIndex(), 0);
  EXPECT_EQ(indicator->width(), 34);
}

}  // namespace
