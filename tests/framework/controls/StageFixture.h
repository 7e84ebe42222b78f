#pragma once
// A stage on a ManualClock loop with a recording renderer, fed with synthetic touches.
#include <memory>

#include "framework/controls/StageJuggler.h"
#include "framework/core/EventLoop.h"
#include "framework/display/Font.h"
#include "framework/display/FontLibrary.h"
#include "framework/display/RecordingRenderer.h"
#include "framework/display/Stage.h"

struct StageFixture {
  std::shared_ptr<fw::ManualClock> clock = std::make_shared<fw::ManualClock>(0, 0);
  fw::EventLoop loop{clock};
  std::shared_ptr<fw::Stage> stage = fw::Stage::create(&loop, 640, 1136);
  fw::RecordingRenderer renderer{640, 1136};

  StageFixture() {
    stage->setRenderer(&renderer);
    auto& fonts = fw::FontLibrary::instance();
    if (!fonts.has("Lato-Regular")) {
      fonts.add("Lato-Regular",
                fw::Font::fromFile("/usr/share/fonts/truetype/lato/Lato-Regular.ttf"));
    }
    loop.advance(0);
  }
  fw::Juggler& juggler() { return fw::StageJuggler::of(*stage); }

  void touch(fw::TouchPhase phase, float x, float y, int id = 1) {
    stage->handleTouch(id, phase, {x, y});
  }
  void tap(float x, float y) {
    touch(fw::TouchPhase::Began, x, y);
    touch(fw::TouchPhase::Ended, x, y);
  }
  // A finger from one point to another in even steps of stepMs, lifted at the end or not.
  void drag(fw::Point from, fw::Point to, int steps, int64_t stepMs, bool lift = true) {
    touch(fw::TouchPhase::Began, from.x, from.y);
    for (int i = 1; i <= steps; ++i) {
      loop.advance(stepMs);
      float k = float(i) / steps;
      touch(fw::TouchPhase::Moved, from.x + (to.x - from.x) * k, from.y + (to.y - from.y) * k);
    }
    if (lift) touch(fw::TouchPhase::Ended, to.x, to.y);
  }
};
