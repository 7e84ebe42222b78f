#include "framework/controls/TextInput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StageFixture.h"
#include "framework/display/KeyEvent.h"

namespace {

struct InputFixture : StageFixture {
  std::shared_ptr<fw::TextInput> input;
  std::vector<bool> textInputSwitches;

  InputFixture() {
    input = stage->addChild(std::make_shared<fw::TextInput>(400, 72, "Lato-Regular", 34));
    input->setPosition(100, 1000);
    input->setPlaceholder("Your name");
    stage->setTextInputHandler(
        [this](bool active, const fw::Rect&) { textInputSwitches.push_back(active); });
  }
  void key(fw::Key k) {
    fw::KeyEvent e;
    e.key = k;
    stage->handleKey(e);
  }
};

TEST(TextInput, ATapFocusesItAndTypedTextGoesInAtTheCaret) {
  InputFixture f;
  f.stage->handleTextInput("ignored");  // not focused yet
  EXPECT_EQ(f.input->text(), "");
  f.tap(200, 1030);
  EXPECT_TRUE(f.input->hasFocus());
  EXPECT_EQ(f.textInputSwitches, std::vector<bool>{true});

  std::vector<std::string> entered;
  f.input->addEventListener(fw::TextInput::ENTER,
                            [&](fw::Event& e) { entered.push_back(e.data["text"]); });
  f.stage->handleTextInput("Jürgen");
  f.key(fw::Key::Backspace);  // the n
  f.key(fw::Key::Left);
  f.key(fw::Key::Left);
  f.key(fw::Key::Left);
  f.key(fw::Key::Backspace);         // the ü, one character of two bytes
  f.stage->handleTextInput("ö\nß");  // line breaks have no place in one line
  EXPECT_EQ(f.input->text(), "Jößrge");
  EXPECT_EQ(f.input->caretIndex(), 3);
  f.key(fw::Key::End);
  f.key(fw::Key::Enter);
  EXPECT_EQ(entered, std::vector<std::string>{"Jößrge"});

  f.input->clearFocus();
  EXPECT_FALSE(f.input->hasFocus());
  EXPECT_EQ(f.textInputSwitches, (std::vector<bool>{true, false}));
}

TEST(TextInput, KeepsToItsMaximumLengthAndShowsThePlaceholderOnlyWhenEmpty) {
  InputFixture f;
  EXPECT_TRUE(f.input->placeholderVisible());
  f.input->setMaxLength(4);
  f.input->setFocus();
  f.stage->handleTextInput("Ännchen");
  EXPECT_EQ(f.input->text(), "Ännc");
  EXPECT_FALSE(f.input->placeholderVisible());
  f.stage->handleTextInput("x");
  EXPECT_EQ(f.input->text(), "Ännc");
  f.input->setText("");
  EXPECT_TRUE(f.input->placeholderVisible());
  f.input->setText(std::string("ok\xff\xfe"));  // invalid bytes become replacement characters
  EXPECT_EQ(f.input->text(), "ok\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(TextInput, TheCaretBlinksWhileFocusedAndTheJugglerRestsAfterwards) {
  InputFixture f;
  f.input->setFocus();
  EXPECT_TRUE(f.input->caretVisible());
  std::vector<bool> seen;
  f.loop.advance(20);  // between the frames that straddle each 530 ms
  for (int i = 0; i < 4; ++i) {
    f.loop.advance(530);
    seen.push_back(f.input->caretVisible());
  }
  EXPECT_EQ(seen, (std::vector<bool>{false, true, false, true}));
  f.stage->handleTextInput("a");  // typing shows it at once and restarts the rhythm
  f.loop.advance(400);
  EXPECT_TRUE(f.input->caretVisible());

  f.input->removeFromParent();  // leaving the stage drops the focus
  EXPECT_FALSE(f.input->hasFocus());
  EXPECT_FALSE(f.input->caretVisible());
  f.loop.advance(2000);
  EXPECT_TRUE(f.juggler().isEmpty());
}

TEST(TextInput, ABlinkingCaretRunsOneFrameABlinkAndATweenAddedMeanwhileStartsAtOnce) {
  InputFixture f;
  f.input->setFocus();
  f.loop.advance(20);
  const uint64_t frames = f.loop.framesDrawn();
  const uint64_t drawn = f.stage->framesRendered();
  std::vector<bool> seen;
  for (int i = 0; i < 8; ++i) {
    f.loop.advance(530);
    seen.push_back(f.input->caretVisible());
  }
  EXPECT_EQ(seen, (std::vector<bool>{false, true, false, true, false, true, false, true}));
  // One frame for each change of the caret, not sixty a second while it waits.
  EXPECT_EQ(f.loop.framesDrawn() - frames, 8u);
  EXPECT_EQ(f.stage->framesRendered() - drawn, 8u);

  // Between two blinks: the tween counts from when it was added, not from the last blink.
  f.loop.advance(200);
  double value = 0;
  f.juggler().add(fw::Tween(&value, 0.4).animate(&value, 1.0));
  f.loop.advance(200);
  EXPECT_NEAR(value, 0.5, 0.05);
  f.loop.advance(300);
  EXPECT_DOUBLE_EQ(value, 1.0);
  EXPECT_EQ(seen.back(), !f.input->caretVisible());  // the blink kept its rhythm meanwhile
}

}  // namespace
