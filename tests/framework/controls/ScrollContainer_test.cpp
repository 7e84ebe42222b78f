#include "framework/controls/ScrollContainer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "StageFixture.h"
#include "framework/controls/PageScroller.h"
#include "framework/display/Quad.h"
#include "framework/display/WheelEvent.h"

using fw::ScrollContainer;
using fw::TouchPhase;

namespace {

// A list of 20 rows of 100 units in a 640 x 500 view: it scrolls 1500 units.
struct ListFixture : StageFixture {
  std::shared_ptr<ScrollContainer> list;
  std::vector<std::string> events;

  ListFixture() {
    list = stage->addChild(std::make_shared<ScrollContainer>(640, 500));
    for (int i = 0; i < 20; ++i) {
      list->content()
          ->addChild(std::make_shared<fw::Quad>(640, 100, 0x202020 * (i % 2)))
          ->setY(i * 100.0f);
    }
    for (const char* type : {ScrollContainer::SCROLL_START, ScrollContainer::SCROLL_COMPLETE}) {
      list->addEventListener(type, [this, type](fw::Event&) { events.push_back(type); });
    }
  }
};

TEST(ScrollContainer, DragsPastTheThresholdFollowTheFingerAndAnnounceTheirCourse) {
  ListFixture f;
  EXPECT_EQ(f.list->maxVerticalScrollPosition(), 1500);
  int scrolls = 0;
  f.list->addEventListener(ScrollContainer::SCROLL, [&](fw::Event&) { ++scrolls; });

  // 326 ppi and the default 0.04 inch: 13 units.
  f.drag({300, 400}, {300, 390}, 2, 16, false);
  EXPECT_FALSE(f.list->isDragging());
  EXPECT_EQ(f.list->verticalScrollPosition(), 0);
  f.touch(TouchPhase::Moved, 300, 380);  // 20 units: a drag from here on
  EXPECT_TRUE(f.list->isDragging());
  f.touch(TouchPhase::Moved, 300, 300);
  EXPECT_EQ(f.list->verticalScrollPosition(), 80);
  EXPECT_EQ(f.list->content()->y(), -80);
  f.loop.advance(300);  // the finger rests: no fling when it lifts
  f.touch(TouchPhase::Ended, 300, 300);
  EXPECT_FALSE(f.list->isScrolling());
  EXPECT_EQ(f.events, (std::vector<std::string>{"scrollStart", "scrollComplete"}));
  EXPECT_GT(scrolls, 0);
}

TEST(ScrollContainer, AFlingCarriesOnAndComesBackFromTheEdgeExactly) {
  ListFixture f;
  f.list->setVerticalScrollPosition(1200);
  // Two units per ms upwards, released while moving: it would travel ~989 units, so it hits
  // the bottom (1500), goes a little past it and springs back.
  f.drag({300, 450}, {300, 130}, 10, 16);
  float released = f.list->verticalScrollPosition();
  EXPECT_TRUE(f.list->isScrolling());
  float furthest = released;
  for (int i = 0; i < 200 && f.list->isScrolling(); ++i) {
    f.loop.advance(16);
    furthest = std::max(furthest, f.list->verticalScrollPosition());
  }
  EXPECT_GT(furthest, 1500);
  EXPECT_LT(furthest, 1560);
  EXPECT_EQ(f.list->verticalScrollPosition(), 1500);
  EXPECT_FALSE(f.list->isScrolling());
  EXPECT_EQ(f.events, (std::vector<std::string>{"scrollStart", "scrollComplete"}));
  // Nothing left to animate: the stage stops asking for frames.
  uint64_t frames = f.loop.framesDrawn();
  f.loop.advance(1000);
  EXPECT_EQ(f.loop.framesDrawn(), frames);
}

TEST(ScrollContainer, AnAnimatedScrollArrivesExactlyWhenItsTimeIsUp) {
  ListFixture f;
  f.loop.advance(5000);  // idle for a while: the first frame must not swallow the gap
  f.list->scrollToPosition(NAN, 700, 0.4);
  EXPECT_TRUE(f.list->isScrolling());
  f.loop.advance(390);
  EXPECT_LT(f.list->verticalScrollPosition(), 700);
  EXPECT_GT(f.list->verticalScrollPosition(), 600);
  f.loop.advance(30);
  EXPECT_EQ(f.list->verticalScrollPosition(), 700);
  EXPECT_FALSE(f.list->isScrolling());
  EXPECT_EQ(f.events, (std::vector<std::string>{"scrollStart", "scrollComplete"}));

  f.list->scrollToPosition(NAN, 0, 1);
  f.loop.advance(200);
  f.list->stopScrolling();
  float stopped = f.list->verticalScrollPosition();
  f.loop.advance(1000);
  EXPECT_EQ(f.list->verticalScrollPosition(), stopped);
  EXPECT_GT(stopped, 0);
}

TEST(ScrollContainer, TheWheelScrollsWithinTheBoundsAndTheBarFollows) {
  ListFixture f;
  auto bar = std::make_shared<fw::ScrollBar>(fw::ScrollBar::Direction::Vertical,
                                             fw::Texture::fromColor(7, 169, 0xFFFFFFFF));
  f.list->setVerticalScrollBar(bar);
  f.list->setWheelStep(80);
  EXPECT_EQ(bar->x(), 640 - 7);
  f.stage->handleWheel(0, -1, {300, 300});  // towards the user: further down the list
  f.stage->handleWheel(0, -1, {300, 300});
  f.loop.advance(300);
  EXPECT_EQ(f.list->verticalScrollPosition(), 160);
  f.stage->handleWheel(0, -100, {300, 300});
  f.loop.advance(300);
  EXPECT_EQ(f.list->verticalScrollPosition(), 1500);
  EXPECT_EQ(bar->thumb().y(), 500 - 169);  // the thumb at the bottom of the track
  f.stage->handleWheel(0, 3, {300, 300});  // away from the user: up again
  f.loop.advance(300);
  EXPECT_EQ(f.list->verticalScrollPosition(), 1260);
  EXPECT_NEAR(bar->thumb().y(), (500 - 169) * 1260.0f / 1500, 1e-3);

  // Dragging the thumb to the top of the track takes the list there (not the list's own drag).
  float thumbMiddle = bar->thumb().y() + 169 / 2.0f;
  f.drag({636, thumbMiddle}, {636, 0}, 10, 16);
  EXPECT_EQ(f.list->verticalScrollPosition(), 0);
  EXPECT_FALSE(f.list->isScrolling());
}

TEST(ScrollContainer, AScrollerInsideAnotherScrollsAloneWhenItsAxisIsDragged) {
  StageFixture f;
  auto list = f.stage->addChild(std::make_shared<ScrollContainer>(640, 500));
  auto pager = list->content()->addChild(std::make_shared<fw::PageScroller>(640, 200));
  for (int i = 0; i < 3; ++i) pager->addPage(std::make_shared<fw::Quad>(640, 200, 0x333333));
  list->content()->addChild(std::make_shared<fw::Quad>(640, 2000, 0x111111))->setY(200);

  f.drag({400, 100}, {100, 110}, 10, 10);  // sideways and fast on the pager
  f.loop.advance(1000);
  EXPECT_EQ(pager->pageIndex(), 1);
  EXPECT_EQ(list->verticalScrollPosition(), 0);

  f.drag({300, 150}, {310, 50}, 10, 30);  // up and down on the pager: the list moves
  f.loop.advance(3000);
  EXPECT_EQ(pager->horizontalScrollPosition(), 640);
  EXPECT_GT(list->verticalScrollPosition(), 50);
}

TEST(PageScroller, SnapsToThePageItWasFlungTowardsAndAnnouncesPageChanges) {
  StageFixture f;
  auto pager = f.stage->addChild(std::make_shared<fw::PageScroller>(640, 300));
  for (int i = 0; i < 3; ++i) pager->addPage(std::make_shared<fw::Quad>(640, 300, 0x444444));
  EXPECT_EQ(pager->pageCount(), 3);
  std::vector<int> pages;
  pager->addEventListener(fw::PageScroller::PAGE_CHANGE,
                          [&](fw::Event& e) { pages.push_back(e.data["pageIndex"]); });

  f.drag({500, 150}, {400, 150}, 5, 10);  // short and fast: the next page
  f.loop.advance(1000);
  EXPECT_EQ(pager->horizontalScrollPosition(), 640);
  f.drag({500, 150}, {400, 150}, 20, 40);  // short and slow: back where it was
  f.loop.advance(1000);
  EXPECT_EQ(pager->horizontalScrollPosition(), 640);
  f.drag({500, 150}, {100, 150}, 40, 40);  // slow but past half a page
  f.loop.advance(1000);
  EXPECT_EQ(pager->horizontalScrollPosition(), 1280);
  EXPECT_EQ(pager->pageIndex(), 2);

  pager->scrollToPageIndex(0, 0.3);
  f.loop.advance(290);
  EXPECT_GT(pager->horizontalScrollPosition(), 0);
  f.loop.advance(20);
  EXPECT_EQ(pager->horizontalScrollPosition(), 0);
  EXPECT_EQ(pages, (std::vector<int>{1, 2, 1, 0}));
}

}  // namespace
