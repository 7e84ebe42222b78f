// The frame cycle and the input routing of the stage, on a manual clock.
#include "framework/display/Stage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/display/Quad.h"
#include "framework/display/RecordingRenderer.h"
#include "framework/display/TextInputEvent.h"
#include "framework/display/TouchEvent.h"
#include "framework/display/WheelEvent.h"

namespace fw {
namespace {

// Each test gets its own manual clock, loop, recording renderer and stage, so time moves only when
// a test advances the loop or the clock. The stage is given plain pointers to the loop and the
// renderer. It is declared after both, so its reference is released before they are destroyed;
// keep that order when adding members.
class StageTest : public ::testing::Test {
 protected:
  StageTest() : clock_(std::make_shared<ManualClock>()), loop_(clock_), renderer_(640, 1136) {
    stage_ = Stage::create(&loop_, 640, 1136, StageFit::Pixels);
    stage_->setRenderer(&renderer_);
  }
  std::shared_ptr<ManualClock> clock_;
  EventLoop loop_;
  RecordingRenderer renderer_;
  std::shared_ptr<Stage> stage_;
};

TEST_F(StageTest, AFrameIsDrawnOnlyWhenSomethingChanged) {
  auto quad = stage_->addChild(std::make_shared<Quad>(10, 10));
  // Frames come 16 ms apart, so 20 ms is enough for the first one.
  loop_.advance(20);
  EXPECT_EQ(stage_->framesRendered(), 1u);
  // The loop's own count is compared as well, because a loop that woke for every interval while
  // the stage skipped drawing would leave the stage's count unchanged too.
  uint64_t loopFrames = loop_.framesDrawn();
  loop_.advance(5000);
  EXPECT_EQ(stage_->framesRendered(), 1u);
  EXPECT_EQ(loop_.framesDrawn(), loopFrames);  // the loop was not even asked

  quad->setX(5);
  quad->setX(6);  // several changes, one frame
  loop_.advance(100);
  EXPECT_EQ(stage_->framesRendered(), 2u);
  quad->setX(6);  // no change at all
  auto offStage = std::make_shared<Quad>();
  offStage->setX(9);  // not on the stage
  loop_.advance(100);
  EXPECT_EQ(stage_->framesRendered(), 2u);
}

TEST_F(StageTest, TickersRunEveryFrameButOnlyChangesGetDrawn) {
  auto quad = stage_->addChild(std::make_shared<Quad>(10, 10));
  loop_.advance(20);
  uint64_t before = stage_->framesRendered();
  int idleTicks = 0;
  std::vector<int64_t> deltas;
  auto idle = stage_->addTicker([&](int64_t dt) {
    deltas.push_back(dt);
    // Returning false ends a ticker. The fifth call evaluates 5 < 5, so the count stays at 5
    // although 1000 ms has room for some sixty frames.
    return ++idleTicks < 5;  // an animation that changes nothing (a delayed call waiting)
  });
  loop_.advance(1000);
  EXPECT_EQ(idleTicks, 5);
  EXPECT_EQ(stage_->framesRendered(), before);
  ASSERT_GE(deltas.size(), 2u);
  EXPECT_EQ(deltas[1], 16);  // frames come at the loop's frame interval
  // This ticker has already ended by returning false, so the removal names one that no longer
  // runs.
  stage_->removeTicker(idle);

  int moves = 0;
  stage_->addTicker([&](int64_t) {
    quad->setX(quad->x() + 1);
    // The third call moves the quad before it returns false, so that change is drawn too: three
    // moves, three frames.
    return ++moves < 3;
  });
  loop_.advance(1000);
  EXPECT_EQ(moves, 3);
  EXPECT_EQ(stage_->framesRendered(), before + 3);
  loop_.advance(1000);
  EXPECT_EQ(stage_->framesRendered(), before + 3);
}

TEST_F(StageTest, AScreenPutTogetherWhileFramesAreHeldComesWholeAndWhatWaitsForItRunsAfter) {
  loop_.advance(20);  // the empty stage
  const uint64_t before = stage_->framesRendered();
  loop_.holdFrames(true);
  stage_->addChild(std::make_shared<Quad>(10, 10));
  std::vector<uint64_t> seen;  // frames rendered when each call ran
  // The call records the frame count at the moment it runs, which shows whether it came before or
  // after the frame it waited for.
  stage_->afterNextFrame([&] {
    seen.push_back(stage_->framesRendered());
    // Asked for from inside: waits for the frame after.
    stage_->afterNextFrame([&] { seen.push_back(stage_->framesRendered()); });
  });
  loop_.advance(500);
  EXPECT_EQ(stage_->framesRendered(), before);
  EXPECT_TRUE(seen.empty());
  stage_->addChild(std::make_shared<Quad>(20, 20));

  loop_.holdFrames(false);
  // No time passes here, so a frame that appears was already due when the hold was lifted.
  loop_.advance(0);  // at once, not a frame interval later
  EXPECT_EQ(stage_->framesRendered(), before + 1);
  int vertices = 0;
  // Vertices are summed rather than calls counted, so it does not matter whether the quads share a
  // draw call: 4 + 4 = 8.
  for (const auto& call : renderer_.calls()) vertices += call.numVertices;
  EXPECT_EQ(vertices, 8) << "both quads in the one frame";
  EXPECT_EQ(seen, (std::vector<uint64_t>{before + 1}));
  loop_.advance(100);
  EXPECT_EQ(seen, (std::vector<uint64_t>{before + 1, before + 1}));  // that frame drew nothing
}

TEST_F(StageTest, AStageGoneAfterItsSuccessorLeavesTheSuccessorItsFrames) {
  // A game restarted in the same process makes its new display before the old one goes.
  auto next = Stage::create(&loop_, 640, 1136, StageFit::Pixels);
  // Both stages are attached to the same loop at this point. If the old one cleared the loop's
  // frame handling as it went, the ticker below would never reach 3.
  stage_.reset();
  int ticks = 0;
  next->addTicker([&](int64_t) { return ++ticks < 3; });
  loop_.advance(1000);
  EXPECT_EQ(ticks, 3);
  next.reset();  // the last stage takes its frames with it
  const uint64_t frames = loop_.framesDrawn();
  // The request gives the loop a reason to draw, so an unchanged count means no stage is left to
  // draw for, not merely that nothing was asked.
  loop_.requestFrame();
  loop_.advance(100);
  EXPECT_EQ(loop_.framesDrawn(), frames);
}

// Records every touch event that reaches an object, as "name:phase".
struct TouchLog {
  std::vector<std::string> lines;
  void listen(const std::shared_ptr<DisplayObject>& object) {
    // The name is copied when listening starts, so an object has to be named before it is passed
    // in.
    std::string name = object->name();
    object->addTouchListener([this, name](TouchEvent& e) {
      // Indexed by the numeric value of the phase, so the words must stay in the order of
      // TouchPhase's enumerators, with an entry for each.
      const char* phases[] = {"began", "moved", "ended", "hover", "cancelled"};
      lines.push_back(name + ":" + phases[static_cast<int>(e.phase())]);
    });
  }
  // Empties the log as it reads it, so each check covers just the events since the previous one.
  std::string take() {
    std::string out;
    for (const auto& l : lines) out += (out.empty() ? "" : " ") + l;
    lines.clear();
    return out;
  }
};

TEST_F(StageTest, ATouchStaysWithItsTargetAndBubblesUntilCaptured) {
  auto scroller = stage_->addChild(std::make_shared<Sprite>());
  scroller->setName("scroller");
  auto button = scroller->addChild(std::make_shared<Quad>(100, 100));
  button->setName("button");
  auto other = stage_->addChild(std::make_shared<Quad>(100, 100));
  other->setName("other");
  other->setX(300);
  TouchLog log;
  log.listen(button);
  log.listen(scroller);
  log.listen(other);

  Touch last;
  button->addTouchListener([&](TouchEvent& e) { last = e.touch; });
  stage_->handleTouch(1, TouchPhase::Began, {50, 50});
  // Only the clock moves and the loop is not run: touches are delivered inside handleTouch and
  // stamped with the clock's time.
  clock_->advanceTo(40);
  stage_->handleTouch(1, TouchPhase::Moved, {350, 50});  // over `other`, still the button's
  EXPECT_EQ(log.take(), "button:began scroller:began button:moved scroller:moved");
  EXPECT_EQ(last.previousGlobal, (Point{50, 50}));
  EXPECT_EQ(last.global, (Point{350, 50}));
  EXPECT_EQ(last.timestamp, 40);
  EXPECT_EQ(last.target.lock(), button);
  EXPECT_EQ(last.location(*button), (Point{350, 50}));

  // Capturing cancels the touch for the button, while the scroller, now the receiver, gets no
  // cancel and goes on with moved and ended.
  stage_->captureTouch(1, scroller);
  stage_->handleTouch(1, TouchPhase::Moved, {360, 60});
  stage_->handleTouch(1, TouchPhase::Ended, {360, 60});
  EXPECT_EQ(log.take(), "button:cancelled scroller:moved scroller:ended");
  EXPECT_FALSE(stage_->isTouchActive(1));

  stage_->handleTouch(2, TouchPhase::Moved, {10, 10});  // never began: nothing
  stage_->handleTouch(3, TouchPhase::Began, {10, 10});
  stage_->handleTouch(3, TouchPhase::Began, {20, 20});  // its end was lost: closed first
  EXPECT_EQ(log.take(),
            "button:began scroller:began button:cancelled scroller:cancelled "
            "button:began scroller:began");
  stage_->handleTouch(3, TouchPhase::Ended, {20, 20});
  log.take();
  // A hover needs no began before it. It goes to whatever lies under the point: x = 310 falls
  // within `other`, which spans 300 to 400.
  stage_->handleTouch(0, TouchPhase::Hover, {310, 10});
  EXPECT_EQ(log.take(), "other:hover");
}

TEST_F(StageTest, ATouchWhoseReceiverLeftTheStageIsDropped) {
  auto button = stage_->addChild(std::make_shared<Quad>(100, 100));
  button->setName("button");
  TouchLog log;
  log.listen(button);
  stage_->handleTouch(1, TouchPhase::Began, {10, 10});
  // The test still holds the button, so it is leaving the stage, not being destroyed, that ends
  // the touch.
  button->removeFromParent();
  stage_->handleTouch(1, TouchPhase::Moved, {20, 20});
  stage_->handleTouch(1, TouchPhase::Ended, {20, 20});
  EXPECT_EQ(log.take(), "button:began");
  EXPECT_FALSE(stage_->isTouchActive(1));

  // Listeners may drop the very object they listen on.
  auto fragile = stage_->addChild(std::make_shared<Quad>(100, 100));
  // The lambda captures the pointer by reference, so the reset clears the test's own reference
  // while the listener is still running. Removal has to come first, since it is called through
  // that pointer.
  fragile->addTouchListener([&](TouchEvent&) { fragile->removeFromParent(), fragile.reset(); });
  stage_->handleTouch(3, TouchPhase::Began, {10, 10});
  EXPECT_EQ(fragile, nullptr);
}

TEST_F(StageTest, WheelKeysAndTextGoWhereTheyBelong) {
  auto list = stage_->addChild(std::make_shared<Sprite>());
  auto row = list->addChild(std::make_shared<Quad>(100, 100));
  float wheel = 0;
  list->addWheelListener([&](WheelEvent& e) { wheel += e.deltaY; });
  // The point hits the row, which has no wheel listener; the event reaches the list by bubbling.
  stage_->handleWheel(0, -2, {50, 50});
  EXPECT_EQ(wheel, -2);

  std::vector<std::string> seen;
  bool textOn = false;
  stage_->setTextInputHandler([&](bool on, const Rect&) { textOn = on; });
  row->addKeyListener(KeyEvent::KEY_DOWN,
                      [&](KeyEvent& e) { seen.push_back(e.key == Key::Enter ? "enter" : "key"); });
  row->addTextInputListener([&](TextInputEvent& e) { seen.push_back(e.text); });
  row->addEventListener(Stage::FOCUS_OUT, [&](Event&) { seen.push_back("out"); });
  stage_->setFocus(row);
  stage_->startTextInput({0, 0, 100, 40});
  EXPECT_TRUE(textOn);
  KeyEvent enter;
  enter.key = Key::Enter;
  stage_->handleKey(enter);
  stage_->handleTextInput("ß");
  // Losing the focus adds "out" to the log, and the text sent next must find no receiver.
  row->removeFromParent();  // loses the focus
  stage_->handleTextInput("lost");
  stage_->stopTextInput();
  EXPECT_FALSE(textOn);
  EXPECT_EQ(seen, (std::vector<std::string>{"enter", "ß", "out"}));
  EXPECT_EQ(stage_->focus(), nullptr);

  // A plain event under a typed name does not reach typed listeners.
  int touches = 0;
  list->addTouchListener([&](TouchEvent&) { ++touches; });
  // Carries the touch event's name but is a plain Event; a typed listener that got it would read
  // touch data that is not there.
  list->dispatchEventWith(TouchEvent::TOUCH);
  EXPECT_EQ(touches, 0);
}

TEST_F(StageTest, WindowSizesAreClampedAndTheDesignStageFitsTheWindow) {
  stage_->setWindowSize(0, -5);
  EXPECT_EQ(stage_->windowWidth(), 1);
  EXPECT_EQ(stage_->windowHeight(), 1);
  stage_->setWindowSize(100000, 2000);
  EXPECT_EQ(stage_->windowWidth(), Stage::MAX_WINDOW_SIZE);

  stage_->setWindowSize(320, 568);
  EXPECT_FLOAT_EQ(stage_->scaleX(), 0.5f);
  EXPECT_FLOAT_EQ(stage_->scaleY(), 0.5f);
  EXPECT_FLOAT_EQ(stage_->stageWidth(), 320);  // pixel fit: one unit per pixel
  stage_->setWindowSize(640, 960);
  // The axes scale separately under the pixel fit: 960 / 1136 = 0.84507 vertically, while the
  // width stays at 640 / 640 = 1.
  EXPECT_NEAR(stage_->scaleY(), 0.84507f, 1e-5);

  stage_->setFit(StageFit::Contain);
  // Contain takes the smaller of 1280 / 640 = 2 and 1136 / 1136 = 1. The content is then 640 wide,
  // leaving (1280 - 640) / 2 = 320 on each side, so window x 330 maps to stage x 10.
  stage_->setWindowSize(1280, 1136);  // wider than the design: bars left and right
  EXPECT_FLOAT_EQ(stage_->stageWidth(), 640);
  EXPECT_FLOAT_EQ(stage_->contentScale(), 1);
  Point p = stage_->windowToStage({320 + 10, 20});
  EXPECT_FLOAT_EQ(p.x, 10);
  EXPECT_FLOAT_EQ(p.y, 20);
}

}  // namespace
}  // namespace fw
