// Transforms, bounds and hit testing of the display tree.
#include "framework/display/DisplayObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "framework/display/Quad.h"
#include "framework/display/Sprite.h"
#include "framework/display/Stage.h"

namespace fw {
namespace {

constexpr float HALF_PI = 1.5707963f;

TEST(DisplayObjectTest, HitTestingFollowsRotationScaleAndPivot) {
  auto stage = Stage::create(nullptr, 640, 1136, StageFit::Pixels);
  auto holder = stage->addChild(std::make_shared<Sprite>());
  holder->setPosition(100, 50);
  auto quad = holder->addChild(std::make_shared<Quad>(100, 50));
  // Pivot at the centre, twice the size, a quarter turn: the 200 x 100 quad stands upright,
  // covering x 150..250 and y 100..300 on the stage.
  quad->setPivot(50, 25);
  quad->setPosition(100, 150);
  quad->setScale(2);
  quad->setRotation(HALF_PI);
  struct Case {
    Point global;
    bool hit;
  } cases[] = {{{240, 290}, true},  {{160, 110}, true},  {{200, 200}, true},
               {{260, 200}, false}, {{120, 200}, false},  // inside had it not turned
               {{200, 310}, false}, {{200, 95}, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(stage->hitTestStage(c.global) == quad.get(), c.hit)
        << c.global.x << "," << c.global.y;
  }
  Rect bounds = quad->getBounds(stage.get());
  EXPECT_NEAR(bounds.x, 150, 0.01f);
  EXPECT_NEAR(bounds.y, 100, 0.01f);
  EXPECT_NEAR(bounds.width, 100, 0.01f);
  EXPECT_NEAR(bounds.height, 200, 0.01f);
  Point back = quad->localToGlobal(quad->globalToLocal({240, 290}));
  EXPECT_NEAR(back.x, 240, 0.01f);
  EXPECT_NEAR(back.y, 290, 0.01f);
}

TEST(DisplayObjectTest, UntouchableInvisibleAndClippedObjectsAreNotHitButTransparentOnesAre) {
  auto stage = Stage::create(nullptr, 640, 1136, StageFit::Pixels);
  auto group = stage->addChild(std::make_shared<Sprite>());
  auto below = group->addChild(std::make_shared<Quad>(100, 100));
  auto above = group->addChild(std::make_shared<Quad>(100, 100));
  Point p{50, 50};
  EXPECT_EQ(stage->hitTestStage(p), above.get());  // the top one wins

  above->setTouchable(false);
  EXPECT_EQ(stage->hitTestStage(p), below.get());
  above->setTouchable(true);
  above->setVisible(false);
  EXPECT_EQ(stage->hitTestStage(p), below.get());
  above->setVisible(true);
  above->setAlpha(0);  // a transparent button still takes touches
  EXPECT_EQ(stage->hitTestStage(p), above.get());

  group->setTouchable(false);  // the whole subtree
  EXPECT_EQ(stage->hitTestStage(p), stage.get());
  group->setTouchable(true);
  group->setClipRect(Rect{0, 0, 40, 40});
  EXPECT_EQ(stage->hitTestStage({30, 30}), above.get());
  EXPECT_EQ(stage->hitTestStage(p), stage.get());
}

TEST(DisplayObjectTest, WidthOfAContainerScalesItWhileQuadsChangeTheirOwnSize) {
  auto sprite = std::make_shared<Sprite>();
  auto quad = sprite->addChild(std::make_shared<Quad>(50, 20));
  quad->setX(10);
  EXPECT_FLOAT_EQ(sprite->width(), 50);
  sprite->setWidth(100);
  EXPECT_FLOAT_EQ(sprite->scaleX(), 2);
  EXPECT_FLOAT_EQ(sprite->width(), 100);
  quad->setHeight(40);
  EXPECT_FLOAT_EQ(quad->scaleY(), 1);
  EXPECT_FLOAT_EQ(quad->naturalHeight(), 40);
  // Bounds include the position in the parent, and an empty sprite sits at its origin.
  EXPECT_FLOAT_EQ(quad->bounds().x, 10);
  auto empty = std::make_shared<Sprite>();
  empty->setPosition(5, 6);
  EXPECT_EQ(empty->bounds(), (Rect{5, 6, 0, 0}));
}

}  // namespace
}  // namespace fw
