// What the stage's juggler costs while views wait: frames only when something shows a change.
#include "framework/controls/StageJuggler.h"

#include <gtest/gtest.h>

#include <vector>

#include "StageFixture.h"
#include "framework/animation/Tween.h"
#include "framework/display/Quad.h"

namespace {

TEST(StageJuggler, ASteppedBlinkRunsOneFrameAStepAndHoldsItsValueBetween) {
  StageFixture f;
  auto cursor = f.stage->addChild(std::make_shared<fw::Quad>(5, 36, 0xFFFFFF));
  cursor->setAlpha(0);
  f.juggler().add(
      fw::Tween(cursor, 0.8)
          .animate(cursor.get(), &fw::DisplayObject::alpha, &fw::DisplayObject::setAlpha, 1)
          .setRepeatCount(-1)
          .setReverse(true)
          .setSteps(8));
  f.loop.advance(20);
  const uint64_t frames = f.loop.framesDrawn();
  std::vector<float> seen;
  for (int i = 0; i < 20; ++i) {
    f.loop.advance(50);  // two looks a step
    seen.push_back(cursor->alpha());
  }
  // 0.1 s a step, looked at 70, 120, 170, ... ms after it was added: up in eighths to 1 and
  // back down again.
  const std::vector<float> expected = {0,      0.125f, 0.125f, 0.25f,  0.25f,  0.375f, 0.375f,
                                       0.5f,   0.5f,   0.625f, 0.625f, 0.75f,  0.75f,  0.875f,
                                       0.875f, 1.0f,   1.0f,   0.875f, 0.875f, 0.75f};
  ASSERT_EQ(seen.size(), expected.size());
  for (size_t i = 0; i < seen.size(); ++i) EXPECT_NEAR(seen[i], expected[i], 1e-4) << i;
  // A frame for each step (and the run's end), not one every 16 ms.
  EXPECT_LE(f.loop.framesDrawn() - frames, 12u);
}

}  // namespace
