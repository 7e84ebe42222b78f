/*
 * Sends synthetic touches through a stage to push buttons and toggles, then checks the events they
 * raise, the state they report and the skin they draw. Skins are told apart by the identity of
 * their texture source, so the control under test has to be the first thing the stage draws. Touch
 * positions are stage coordinates, and a press has to begin on the control before its moves and
 * its end mean anything.
 */
#include "framework/controls/Button.h"

#include <gtest/gtest.h>

#include "StageFixture.h"
#include "framework/controls/ScrollContainer.h"
#include "framework/controls/ToggleButton.h"

using fw::TouchPhase;

namespace {

// One texture per state, each its own object, so that comparing source pointers shows which state
// was drawn. All are 100 x 40, which gives the button its width and puts its centre at (50, 20)
// from its corner.
struct Skins {
  std::shared_ptr<fw::Texture> up = fw::Texture::fromColor(100, 40, 0xFF00FF00);
  std::shared_ptr<fw::Texture> down = fw::Texture::fromColor(100, 40, 0xFFFF0000);
  std::shared_ptr<fw::Texture> disabled = fw::Texture::fromColor(100, 40, 0xFF808080);
  std::shared_ptr<fw::Texture> selected = fw::Texture::fromColor(100, 40, 0xFF0000FF);
};

// The texture source of the first thing drawn.
const fw::TextureSource* drawnSkin(StageFixture& f) {
  f.stage->draw();
  return f.renderer.calls().empty() ? nullptr : f.renderer.calls().front().texture;
}

TEST(Button, TriggersOnlyWhenTheTouchEndsOnItAndShowsItsStates) {
  struct Case {
    const char* what;
    float endX, endY;
    bool triggers;
  };
  // The button covers x 100 to 200 and y 100 to 140. So x = 215 is 15 units past its right edge
  // and still counts, while x = 400 is 200 past it and does not.
  for (const Case& c :
       {Case{"lifted on it", 150, 120, true}, Case{"strayed a little", 215, 120, true},
        Case{"lifted far away", 400, 120, false}}) {
    SCOPED_TRACE(c.what);
    StageFixture f;
    Skins skins;
    auto button =
        f.stage->addChild(std::make_shared<fw::Button>(skins.up, "Go", skins.down, skins.disabled));
    button->setPosition(100, 100);
    int triggered = 0;
    button->addEventListener(fw::Button::TRIGGERED, [&](fw::Event&) { ++triggered; });
    EXPECT_EQ(button->width(), 100);

    f.touch(TouchPhase::Began, 150, 120);
    EXPECT_TRUE(button->isDown());
    EXPECT_EQ(drawnSkin(f), skins.down->source().get());
    f.touch(TouchPhase::Moved, c.endX, c.endY);
    // Straying too far already ends the down state during the move, before the finger lifts.
    EXPECT_EQ(button->isDown(), c.triggers);
    f.touch(TouchPhase::Ended, c.endX, c.endY);
    EXPECT_EQ(triggered, c.triggers ? 1 : 0);
    EXPECT_FALSE(button->isDown());
    EXPECT_EQ(drawnSkin(f), skins.up->source().get());
  }

  // From here the button stays at the stage's origin, so (50, 20) is its middle.
  StageFixture f;
  Skins skins;
  auto button =
      f.stage->addChild(std::make_shared<fw::Button>(skins.up, "", skins.down, skins.disabled));
  int triggered = 0;
  button->addEventListener(fw::Button::TRIGGERED, [&](fw::Event&) { ++triggered; });
  button->setEnabled(false);
  EXPECT_EQ(drawnSkin(f), skins.disabled->source().get());
  f.tap(50, 20);
  EXPECT_EQ(triggered, 0);
  // Fully transparent, it still takes taps (an invisible tap target).
  button->setEnabled(true);
  button->setAlpha(0);
  f.tap(50, 20);
  EXPECT_EQ(triggered, 1);

  // Taken off the stage while pressed, it forgets that touch and works again when it is back.
  f.touch(TouchPhase::Began, 50, 20);
  button->removeFromParent();
  f.touch(TouchPhase::Ended, 50, 20);
  EXPECT_FALSE(button->isDown());
  f.stage->addChild(button);
  f.tap(50, 20);
  // The count goes from 1 to 2: the interrupted press added nothing, the tap after the return
  // added one.
  EXPECT_EQ(triggered, 2);
}

TEST(Button, APressTakenOverByAScrollerDoesNotTrigger) {
  StageFixture f;
  Skins skins;
  auto list = f.stage->addChild(std::make_shared<fw::ScrollContainer>(300, 300));
  auto button = list->content()->addChild(std::make_shared<fw::Button>(skins.up));
  // This second button ends at y = 940, far below the 300-unit view, so the list has something to
  // scroll.
  list->content()->addChild(std::make_shared<fw::Button>(skins.up))->setY(900);
  int triggered = 0;
  button->addEventListener(fw::Button::TRIGGERED, [&](fw::Event&) { ++triggered; });
  f.touch(TouchPhase::Began, 50, 20);
  f.touch(TouchPhase::Moved, 50, 10);  // below the drag threshold: still a press
  EXPECT_TRUE(button->isDown());
  for (float y = 0; y > -200; y -= 20) f.touch(TouchPhase::Moved, 50, y);
  f.touch(TouchPhase::Ended, 50, -200);
  EXPECT_FALSE(button->isDown());
  EXPECT_EQ(triggered, 0);
  EXPECT_GT(list->verticalScrollPosition(), 0);
}

TEST(ToggleButton, ATriggerFlipsTheSelectionAndEveryChangeIsAnnounced) {
  StageFixture f;
  Skins skins;
  auto toggle = f.stage->addChild(std::make_shared<fw::ToggleButton>(skins.up));
  toggle->setSelectedUpSkin(skins.selected);
  std::vector<bool> changes;
  toggle->addEventListener(fw::ToggleButton::CHANGE,
                           [&](fw::Event& e) { changes.push_back(e.data["selected"]); });
  f.tap(50, 20);
  EXPECT_TRUE(toggle->isSelected());
  EXPECT_EQ(drawnSkin(f), skins.selected->source().get());
  f.tap(50, 20);
  toggle->setSelected(true);
  toggle->setSelected(true);  // no change, no event
  // With toggling off, a tap leaves the selection as it is.
  toggle->setToggle(false);
  f.tap(50, 20);
  EXPECT_TRUE(toggle->isSelected());
  // The two taps give true and false, the first setSelected gives true; the repeated call and the
  // last tap add no entry.
  EXPECT_EQ(changes, (std::vector<bool>{true, false, true}));
}

}  // namespace
