// The chat screen playing a short story: what it shows of both sides and of a decision, how the
// player's decision and name go back into the story, how the list follows new messages, and the
// rebuild of the conversation at the next start.
#include "view/Chat.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "ChatFixture.h"
#include "framework/controls/Button.h"
#include "framework/controls/PageIndicator.h"
#include "framework/controls/PageScroller.h"
#include "framework/controls/ScrollContainer.h"
#include "framework/controls/TextInput.h"
#include "framework/display/Image.h"
#include "framework/display/KeyEvent.h"
#include "framework/display/TextField.h"
#include "framework/display/Utf8.h"
#include "model/PlayerOptionsModel.h"
#include "model/SettingsModel.h"
#include "model/VariablesModel.h"
#include "view/components/chat/ButtonTop.h"
#include "view/components/chat/ChatBottom.h"
#include "view/components/chat/SkipButton.h"
#include "view/components/chat/entries/ChatMessage.h"
#include "view/components/chat/entries/ChatMessageUser.h"
#include "view/components/chat/entries/ChatPicture.h"
#include "view/components/chat/entries/DayEntry.h"
#include "view/components/chat/entries/DecisionList.h"
#include "view/components/chat/entries/EmptySpace.h"
#include "view/components/chat/entries/Social.h"
#include "view/components/chat/entries/SocialItem.h"

namespace vedra::chattest {
namespace {

// Near enough in each channel (the software renderer's filtering and alpha blending).
bool near(uint32_t a, uint32_t b, int tolerance = 24) {
  for (int shift : {16, 8, 0}) {
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
  }
  return true;
}

class ChatTest : public ChatFixture {
 protected:
  explicit ChatTest(const std::string& language = "en") : ChatFixture(language) {}
  // Plays from the first start to the decision on offer, its first page the candidate.
  void playToDecision() {
    startChat();
    ASSERT_TRUE(playUntil([&] { return chat->bottomBar()->candidate() != nullptr; }));
    play(1000);  // the list's fade-in, the pages' fade-in and the last scroll
  }
  // Sends the first decision and the name; the story then waits for the contact.
  void answerDecisionAndName(const std::string& name) {
    auto bottom = chat->bottomBar();
    tap(*bottom->sendButton());
    ASSERT_TRUE(playUntil([&] { return bottom->mode() == "input"; }));
    play(500);
    tap(*bottom->input());
    stage().handleTextInput(name);
    fw::KeyEvent enter;
    enter.key = fw::Key::Enter;
    stage().handleKey(enter);
  }
  std::shared_ptr<DecisionList> decisionList() {
    auto lists = entriesOf<DecisionList>();
    return lists.empty() ? nullptr : lists.back();
  }
  std::shared_ptr<ChatMessage> lastMessage() {
    auto messages = entriesOf<ChatMessage>();
    return messages.empty() ? nullptr : messages.back();
  }
  std::string textOf(const std::shared_ptr<ChatMessage>& message) {
    return message && message->textField() ? message->textField()->text() : "";
  }
};

TEST_F(ChatTest, AConversationOfBothSidesAndADecisionIsDrawn) {
  playToDecision();
  EXPECT_EQ(kinds(), (std::vector<std::string>{"dayentry", "texttospeech", "message", "message",
                                               "messageuser", "picture", "message", "decision"}));
  // The second message of a run sits close under the first and has no tail of its own.
  auto messages = entriesOf<ChatMessage>();
  ASSERT_EQ(messages.size(), 4u);
  struct Case {
    float gap;
    bool arrow;
  } expected[] = {{30, true}, {8, false}, {30, true}, {30, true}};
  for (size_t i = 0; i < messages.size(); ++i) {
    SCOPED_TRACE(textOf(messages[i]));
    EXPECT_EQ(messages[i]->gap(), expected[i].gap);
    EXPECT_EQ(messages[i]->hasArrow(), expected[i].arrow);
    EXPECT_TRUE(messages[i]->playsSound());  // all arrived while the player watched
  }
  EXPECT_EQ(textOf(messages[1]),
            "I found this phone in the rain, and yours was the only number in it.");
  EXPECT_GT(messages[1]->textField()->numLines(), 1);  // wrapped inside 80 % of the stage

  auto picture = entriesOf<ChatPicture>().at(0);
  EXPECT_TRUE(picture->isReady());
  EXPECT_EQ(picture->picture()->blurFilter(), nullptr);  // sharpened after its loading time
  tap(*picture);                                         // opens it full-screen
  ASSERT_FALSE(world->shellCalls().empty());
  EXPECT_NE(world->shellCalls().back().find("\"filename\":\"pic_rain_street\""), std::string::npos)
      << world->shellCalls().back();

  auto bottom = chat->bottomBar();
  ASSERT_NE(decisionList(), nullptr);
  EXPECT_EQ(bottom->mode(), "decision");
  EXPECT_EQ(bottom->candidate(), decisionList()->decisions().at(0));
  EXPECT_EQ(bottom->decisionLabel()->text(), "Of course I'll help you.");

  // The first decision of a game draws the eye to the send button until it is used.
  EXPECT_TRUE(stage().loop() &&
              fw::StageJuggler::of(stage()).containsTweens(bottom->sendButton().get()));
  EXPECT_EQ(world->settingsModel()->getSettingInt("tut_decision"), 1);

  const auto frame = screenshot(dir.file("chat_decision.png"));
  ASSERT_NE(frame.surface, nullptr);
  // Inside the contact's bubble near its lower left corner, inside the player's near its lower
  // right corner, and the lamp of the street picture.
  fw::Rect left = messages[3]->bubble()->getBounds(nullptr);
  fw::Rect right = messages[2]->bubble()->getBounds(nullptr);
  fw::Rect photo = picture->picture()->parent()->getBounds(nullptr);
  const uint32_t inLeft = frame.rgb(int(left.x + 12), int(left.bottom() - 8));
  const uint32_t inRight = frame.rgb(int(right.right() - 12), int(right.bottom() - 8));
  EXPECT_TRUE(near(inLeft, 0x1C2640)) << std::hex << inLeft;
  EXPECT_TRUE(near(inRight, 0x3366D9, 40)) << std::hex << inRight;
  uint32_t brightest = 0;
  for (int y = int(photo.y); y < int(photo.bottom()); y += 4) {
    for (int x = int(photo.x); x < int(photo.right()); x += 4) {
      const uint32_t c = frame.rgb(x, y);
      brightest = std::max(brightest, ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF));
    }
  }
  EXPECT_GT(brightest, 300u);  // the lamp shines through the dimmed picture
}

TEST_F(ChatTest, TheSentDecisionBecomesTheAnswerAndTheStoryGoesOnFromIt) {
  playToDecision();
  auto list = decisionList();
  ASSERT_NE(list, nullptr);
  const NodePtr help = list->decisions().at(0);
  const NodePtr who = list->decisions().at(1);

  // Swiping the pager to the second page makes that decision the candidate.
  fw::Rect pager = list->pager()->getBounds(nullptr);
  const float y = pager.y + pager.height / 2;
  stage().handleTouch(1, fw::TouchPhase::Began, {500, y});
  for (int x = 480; x >= 140; x -= 20) {
    play(16);
    stage().handleTouch(1, fw::TouchPhase::Moved, {float(x), y});
  }
  stage().handleTouch(1, fw::TouchPhase::Ended, {140, y});
  play(1000);
  auto bottom = chat->bottomBar();
  ASSERT_EQ(bottom->candidate(), who);
  EXPECT_EQ(bottom->decisionLabel()->text(), "Who are you?");

  tap(*bottom->sendButton());
  EXPECT_EQ(who->status, Node::CHOSEN);
  EXPECT_EQ(bottom->candidate(), nullptr);
  play(300);
  auto answer = std::dynamic_pointer_cast<ChatMessageUser>(lastMessage());
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->node(), who);
  EXPECT_EQ(textOf(answer), "Who are you?");
  EXPECT_GE(answer->readDelay(), 1);
  EXPECT_LE(answer->readDelay(), 4);
  // The answer lies where the offer was; the offer has left the list and takes no space.
  EXPECT_EQ(answer->y(), list->y());
  EXPECT_EQ(decisionList(), nullptr);
  EXPECT_FLOAT_EQ(chat->chatList()->emptySpace()->y(), answer->y() + answer->height());

  ASSERT_TRUE(playUntil([&] { return textOf(lastMessage()) == "What's your name?"; }));
  EXPECT_EQ(help->status, Node::FINISHED);
  EXPECT_EQ(world->nodes()->getNodeById(who->id)->status, Node::CHOSEN);
}

TEST_F(ChatTest, TheListKeepsToTheBottomAsMessagesArrive) {
  startChat();
  auto& scroller = *chat->chatList()->scrollContent();
  int arrivals = 0;
  size_t seen = entries().size();
  while (chat->bottomBar()->candidate() == nullptr) {
    ASSERT_LT(clock->epochMs(), 1'700'000'000'000 + 60000) << "the decision never came";
    play(50);
    if (entries().size() == seen) continue;
    seen = entries().size();
    play(600);  // the list's scroll of 0.4 s
    if (entries().size() != seen || scroller.maxVerticalScrollPosition() <= 0) continue;
    ++arrivals;
    EXPECT_FLOAT_EQ(scroller.verticalScrollPosition(), scroller.maxVerticalScrollPosition())
        << "after entry " << seen;
    EXPECT_EQ(entries().back()->status(), ChatListEntry::STATUS_SHOWN);
  }
  EXPECT_GE(arrivals, 2);  // the story outgrows the screen before its decision
  EXPECT_EQ(entries().front()->status(), ChatListEntry::STATUS_HIDDEN);  // scrolled out of view
  EXPECT_FALSE(chat->buttonTop()->isShown());
}

TEST_F(ChatTest, TheNameIsStoredCapitalisedAndTheContactWritesItBackAfterHerBusyWait) {
  playToDecision();
  auto bottom = chat->bottomBar();
  tap(*bottom->sendButton());
  ASSERT_TRUE(playUntil([&] { return bottom->mode() == "input"; }));
  play(500);
  EXPECT_EQ(bottom->input()->placeholder(), "Your name");

  auto type = [&](const std::string& text) {
    tap(*bottom->input());
    bottom->input()->setText("");
    stage().handleTextInput(text);
    fw::KeyEvent enter;
    enter.key = fw::Key::Enter;
    stage().handleKey(enter);
  };
  type("   ");  // blanks are no name: the bar stays and nothing is stored
  EXPECT_EQ(bottom->mode(), "input");
  // A name has at most 30 characters, an emoji counting as one.
  tap(*bottom->input());
  bottom->input()->setText("");
  for (int i = 0; i < 35; ++i) stage().handleTextInput("\xF0\x9F\x98\x80");  // U+1F600
  EXPECT_EQ(fw::Utf8::decode(bottom->input()->text()).size(), 30u);
  // Kept as typed, blanks and all; its words get capitals, the emoji stays as it is.
  type("  anna   maria \xF0\x9F\x98\x80 ");
  EXPECT_EQ(bottom->mode(), "writing_standby");
  EXPECT_EQ(world->variablesModel()->getVariableByName("username")->value,
            "  Anna   Maria \xF0\x9F\x98\x80 ");
  EXPECT_EQ(bottom->input()->text(), "");

  // The greeting waits two minutes: the bar shows her busy text, and the skip button after 3 s.
  ASSERT_TRUE(playUntil([&] { return bottom->mode() == "busy"; }));
  play(3500);
  EXPECT_EQ(bottom->busyLabel()->text(), "Back in about 2 minutes");
  EXPECT_TRUE(bottom->skipButton()->touchable());
  EXPECT_NE(bottom->skipButton()->text().find(" SC"), std::string::npos);
  ASSERT_TRUE(playUntil(
      [&] {
        return textOf(lastMessage()) == "Nice to meet you,   Anna   Maria \xF0\x9F\x98\x80 .";
      },
      200000));
  play(1000);
  // The emoji comes from the fallback font, in its own yellow, not as a replacement mark.
  const auto frame = screenshot(dir.file("chat_emoji.png"));
  ASSERT_NE(frame.surface, nullptr);
  fw::Rect bubble = lastMessage()->bubble()->getBounds(nullptr);
  int yellow = 0;
  for (int y = int(bubble.y); y < int(bubble.bottom()); ++y) {
    for (int x = int(bubble.x); x < int(bubble.right()); ++x) {
      const uint32_t c = frame.rgb(x, y);
      if (((c >> 16) & 0xFF) > 200 && ((c >> 8) & 0xFF) > 150 && (c & 0xFF) < 90) ++yellow;
    }
  }
  EXPECT_GT(yellow, 100);
}

TEST_F(ChatTest, TheNextStartRebuildsTheConversationSilentlyAndResumesTheStory) {
  playToDecision();
  const NodePtr chosen = decisionList()->decisions().at(0);
  tap(*chat->bottomBar()->sendButton());
  ASSERT_TRUE(playUntil([&] { return chat->bottomBar()->mode() == "input"; }));

  startChat();  // a new controller and a new view on the same story file
  ASSERT_TRUE(playUntil([&] { return chat->bottomBar()->mode() == "input"; }, 5000));
  // What the node model hands over as the conversation so far, entry by entry; the decision
  // group comes back as the player's answer.
  std::optional<NodeList> history;
  world->nodes()->getFinishedNodes([&](std::optional<NodeList> nodes) { history = nodes; });
  world->settle();
  ASSERT_TRUE(history.has_value());
  std::vector<std::string> expected{"dayentry"};
  for (const NodePtr& node : *history) {
    if (node->is(Node::DECISION) && node != chosen) continue;
    expected.push_back(node->is(Node::START)   ? "texttospeech"
                       : node->is(Node::TEXT)  ? "message"
                       : node->is(Node::IMAGE) ? "picture"
                                               : "messageuser");
  }
  EXPECT_EQ(kinds(), expected);
  auto answers = entriesOf<ChatMessageUser>();
  ASSERT_FALSE(answers.empty());
  EXPECT_EQ(answers.back()->node(), chosen);
  for (const auto& message : entriesOf<ChatMessage>()) EXPECT_FALSE(message->playsSound());
  auto& scroller = *chat->chatList()->scrollContent();
  EXPECT_FLOAT_EQ(scroller.verticalScrollPosition(), scroller.maxVerticalScrollPosition());
  EXPECT_EQ(entries().back()->status(), ChatListEntry::STATUS_SHOWN);
  EXPECT_EQ(chat->bottomBar()->input()->placeholder(), "Your name");
}

TEST_F(ChatTest, TheSocialChoiceRatesAsOftenAsAskedAndGoesOnOnlyWithContinue) {
  playToDecision();
  answerDecisionAndName("Alex");
  ASSERT_TRUE(playUntil([&] { return !entriesOf<Social>().empty(); }, 200000));
  play(500);
  auto social = entriesOf<Social>().front();
  EXPECT_EQ(chat->bottomBar()->mode(), "social");
  const NodePtr node = firstCurrent();
  ASSERT_TRUE(node && node->is(Node::SOCIAL));

  tap(*social->items()[0]);  // rate
  tap(*social->items()[0]);
  EXPECT_EQ(host->calls, (std::vector<std::string>{"rate", "rate"}));
  EXPECT_EQ(world->settingsModel()->getSettingInt("delay_bonus"), 1);  // later waits are shorter
  EXPECT_EQ(entriesOf<Social>().size(), 1u);

  tap(*social->items()[2]);  // continue
  EXPECT_TRUE(entriesOf<Social>().empty());
  play(500);
  EXPECT_EQ(node->status, Node::FINISHED);
}

TEST_F(ChatTest, TheKeyboardPagesTheDecisionsSendsThemAndScrollsTheChat) {
  playToDecision();
  auto list = decisionList();
  ASSERT_NE(list, nullptr);
  auto bottom = chat->bottomBar();
  // Right and Left page the offer; at either end they stay.
  struct Step {
    fw::Key key;
    size_t candidate;
  } steps[] = {{fw::Key::Right, 1}, {fw::Key::Right, 1}, {fw::Key::Left, 0}, {fw::Key::Left, 0}};
  for (const auto& step : steps) {
    press(step.key);
    play(500);
    ASSERT_EQ(bottom->candidate(), list->decisions().at(step.candidate));
    EXPECT_EQ(list->pager()->pageIndex(), int(step.candidate));
  }
  EXPECT_EQ(bottom->decisionLabel()->text(), "Of course I'll help you.");

  // Home, PageDown and End move through the conversation; the wheel still scrolls it.
  auto& scroller = *chat->chatList()->scrollContent();
  const float end = scroller.maxVerticalScrollPosition();
  ASSERT_GT(end, 100);
  press(fw::Key::Home);
  play(600);
  EXPECT_FLOAT_EQ(scroller.verticalScrollPosition(), 0);
  press(fw::Key::PageDown);
  play(600);
  EXPECT_FLOAT_EQ(scroller.verticalScrollPosition(),
                  std::min(end, scroller.viewHeight() * ChatList::KEY_PAGE));
  press(fw::Key::End);
  play(600);
  EXPECT_FLOAT_EQ(scroller.verticalScrollPosition(), end);
  press(fw::Key::PageUp);
  play(600);
  EXPECT_FLOAT_EQ(scroller.verticalScrollPosition(),
                  std::max(0.0f, end - scroller.viewHeight() * ChatList::KEY_PAGE));
  fw::Rect area = scroller.getBounds(nullptr);
  const float before = scroller.verticalScrollPosition();
  stage().handleWheel(0, -3, {area.x + area.width / 2, area.y + area.height / 2});
  play(600);
  EXPECT_GT(scroller.verticalScrollPosition(), before);

  // Enter sends the decision in view, then the name typed into the field.
  press(fw::Key::Enter);
  EXPECT_EQ(list->decisions().at(0)->status, Node::CHOSEN);
  ASSERT_TRUE(playUntil([&] { return bottom->mode() == "input"; }));
  play(500);
  tap(*bottom->input());
  stage().handleTextInput("kai");
  // While the field has the focus, Home and End move its caret and leave the chat where it is.
  const float resting = scroller.verticalScrollPosition();
  press(fw::Key::Home);
  play(600);
  EXPECT_EQ(bottom->input()->caretIndex(), 0);
  EXPECT_FLOAT_EQ(scroller.verticalScrollPosition(), resting);
  bottom->input()->clearFocus();  // now the key reaches the chat
  press(fw::Key::Enter);
  EXPECT_EQ(bottom->mode(), "writing_standby");
  EXPECT_EQ(world->variablesModel()->getVariableByName("username")->value, "Kai");
}

TEST_F(ChatTest, LongLinesOfTheBottomBarStayClearOfItsButtons) {
  playToDecision();
  auto bottom = chat->bottomBar();
  auto offer = std::make_shared<Node>();
  offer->id = 9001;
  offer->type = Node::DECISION;
  offer->nodePayload = {{"text_id",
                         "No, first tell me why you have a stranger's phone and where "
                         "you are standing right now"}};
  bottom->setDecisionMode(offer, [](const NodePtr&) {});
  play(1000);
  screenshot(dir.file("chat_long_decision.png"));
  auto rightOf = [&](const fw::TextField& line) {
    return line.getBounds(bottom.get()).x + line.textBounds().right();
  };
  const auto& label = *bottom->decisionLabel();
  EXPECT_LE(rightOf(label), bottom->sendButton()->x() + 12);  // where the send pill begins
  EXPECT_LE(label.numLines(), 2);
  const float frameTop = (bottom->barHeight() - 49) / 2;  // the input frame, 49 high
  EXPECT_GE(label.y(), frameTop - 1);
  EXPECT_LE(label.y() + label.textHeight(), frameTop + 49 + 1);

  bottom->setMode("none", {{"node_id", 9001}});
  play(500);
  bottom->setMode("busy", {{"node_id", 9002},
                           {"text",
                            "Torvia is hiding in the stairwell and will answer "
                            "%delay_countdown%"},
                           {"image", false},
                           {"delay_busy", 7200}});
  play(12000);  // the busy look, then the skip button's blinks
  screenshot(dir.file("chat_busy_skip.png"));
  const auto& busy = *bottom->busyLabel();
  EXPECT_NE(busy.text().find("in about"), std::string::npos);
  EXPECT_EQ(bottom->skipButton()->alpha(), 1);
  EXPECT_LE(rightOf(busy), bottom->skipButton()->x());
  EXPECT_LE(busy.y() + busy.textHeight(), bottom->barHeight());
}

TEST_F(ChatTest, AtTheLargestTextSizeTheBarGrowsToHoldItsLinesAndTheListMakesRoom) {
  playToDecision();
  auto bottom = chat->bottomBar();
  auto list = chat->chatList();
  const float stageHeight = stage().stageHeight();
  // Whatever the bar shows lies whole inside the input frame, clear of the send pill and the
  // skip button, at no less than the design's own size; the bar sits on the stage's bottom and
  // the list ends where it did above the bar.
  auto fits = [&](const fw::TextField& line, float rightLimit) {
    const fw::Rect frame = bottom->inputFrame()->getBounds(bottom.get());
    const float left = line.getBounds(bottom.get()).x;
    std::string fault;
    if (left + line.textBounds().right() > rightLimit) fault += " runs under the button;";
    if (line.y() < frame.y - 0.5f || line.y() + line.textHeight() > frame.bottom() + 0.5f)
      fault += " leaves the frame;";
    if (line.fontSize() < ChatBottom::LINE_SIZE - 0.01f) fault += " got small;";
    if (std::abs(bottom->y() + bottom->barHeight() - stageHeight) > 0.5f) fault += " bar off;";
    const float listHeight = stageHeight - float(host->headerHeight()) - bottom->barHeight() + 13;
    if (std::abs(list->scrollContent()->viewHeight() - listHeight) > 0.5f)
      fault += " list under the bar;";
    if (fault.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << line.text() << "\" at " << line.fontSize()
                                         << " in " << line.numLines() << " lines:" << fault;
  };
  const float plainHeight = bottom->barHeight();
  host->textSize = 1.5;
  host->events.dispatchEventWith(PlayerOptionsModel::TEXT_SIZE_CHANGED);
  play(1000);
  EXPECT_GT(bottom->barHeight(), plainHeight);
  EXPECT_TRUE(fits(*bottom->decisionLabel(), bottom->sendButton()->x() + 12));
  EXPECT_NEAR(lastMessage()->textField()->fontSize(), 45, 0.01);
  ASSERT_NE(bottom->candidate(), nullptr);  // the offer is still the one on the page in view
  if (const char* dir = std::getenv("VEDRA_SCREENSHOTS")) {
    auto name = std::make_shared<Node>();
    name->id = 9000;
    name->type = Node::INPUT;
    name->nodePayload = {{"text_id", "Your name"}};
    bottom->setInputMode(name, [](const std::string&) {});
    play(500);
    screenshot(std::string(dir) + "/chat_name_input_150.png");
  }

  auto offer = std::make_shared<Node>();
  offer->id = 9001;
  offer->type = Node::DECISION;
  offer->nodePayload = {{"text_id",
                         "No, first tell me why you have a stranger's phone and where "
                         "you are standing right now"}};
  bottom->setDecisionMode(offer, [](const NodePtr&) {});
  play(1000);
  if (const char* dir = std::getenv("VEDRA_SCREENSHOTS")) {
    screenshot(std::string(dir) + "/chat_decision_label_150.png");
  }
  EXPECT_GE(bottom->decisionLabel()->numLines(), 2);
  EXPECT_TRUE(fits(*bottom->decisionLabel(), bottom->sendButton()->x() + 12));
  // The offer's page symbols are not hidden behind the taller bar.
  EXPECT_LE(decisionList()->indicator()->getBounds(nullptr).bottom(), bottom->y());

  bottom->setMode("busy", {{"node_id", 9002},
                           {"text",
                            "Torvia is hiding in the stairwell and will answer "
                            "%delay_countdown%"},
                           {"image", false},
                           {"delay_busy", 7200}});
  play(12000);
  EXPECT_TRUE(fits(*bottom->busyLabel(), bottom->skipButton()->x()));

  // Back at the design's size, the bar is as it was.
  host->textSize = 1;
  host->events.dispatchEventWith(PlayerOptionsModel::TEXT_SIZE_CHANGED);
  play(4000);
  EXPECT_EQ(bottom->barHeight(), plainHeight);
  EXPECT_NEAR(lastMessage()->textField()->fontSize(), 30, 0.01);
}

class GermanChatTest : public ChatTest {
 protected:
  GermanChatTest() : ChatTest("de") {}
};

TEST_F(GermanChatTest, AnOlderDayIsLabelledInThePlayersLanguage) {
  startChat();
  ASSERT_TRUE(playUntil([&] { return chat->bottomBar()->candidate() != nullptr; }));
  // Two days on (the story began on a Tuesday), the conversation comes back under its weekday.
  clock->setEpochMs(clock->epochMs() + 2 * 86'400'000);
  startChat();
  ASSERT_TRUE(playUntil([&] { return chat->bottomBar()->candidate() != nullptr; }, 5000));
  play(1000);
  auto days = entriesOf<DayEntry>();
  ASSERT_FALSE(days.empty());
  EXPECT_EQ(days.front()->label(), "Dienstag");
  chat->chatList()->scrollToStart(0);
  play(500);
  screenshot(dir.file("chat_day_de.png"));
}

}  // namespace
}  // namespace vedra::chattest
