// The chat list on its own, with real entries: where an answered offer leaves its entries when
// older pages come in, and the order of an answer's ticks.
#include "view/components/chat/ChatList.h"

#include <gtest/gtest.h>

#include "ChatFixture.h"
#include "framework/controls/ScrollContainer.h"
#include "framework/display/Image.h"
#include "framework/display/TextField.h"
#include "view/components/chat/entries/ChatMessageUser.h"
#include "view/components/chat/entries/ChatMessageVedra.h"
#include "view/components/chat/entries/ChatPicture.h"
#include "view/components/chat/entries/DayEntry.h"
#include "view/components/chat/entries/DecisionList.h"
#include "view/components/chat/entries/EmptySpace.h"

namespace vedra::chattest {
namespace {

NodePtr node(int64_t id, const char* type, const std::string& text) {
  auto made = std::make_shared<Node>();
  made->id = id;
  made->type = type;
  made->date_start = 1'700'000'000'000;
  made->nodePayload = {{"text_id", text}};
  return made;
}

class ChatListTest : public ChatFixture {
 protected:
  template <typename T>
  std::shared_ptr<T> entry(std::shared_ptr<T> made, float gap) {
    made->setGap(gap);
    return made;
  }
  std::shared_ptr<ChatList> list;
};

TEST_F(ChatListTest, AnAnsweredOfferTakesNoSpaceAndTheSpacerStaysAsOlderPagesComeIn) {
  list = std::make_shared<ChatList>(*host, 637, 900);
  for (int i = 0; i < 25; ++i) list->addItem(entry(std::make_shared<DayEntry>(*host, "day"), 30));
  stage().addChild(list);  // the newest 20 come in, 5 wait
  ASSERT_EQ(list->backlogSize(), 5u);
  auto stacked = [&] {
    // Every entry lies its gap below the one before, and the spacer at the last one's bottom.
    auto all = list->entries();
    for (size_t i = 1; i < all.size(); ++i) {
      const float above = all[i - 1]->y() + all[i - 1]->height();
      if (std::abs(all[i]->y() - (above + all[i]->gap())) > 0.5f)
        return ::testing::AssertionFailure()
               << "entry " << i << " at " << all[i]->y() << ", expected " << above + all[i]->gap();
    }
    const float bottom = all.back()->y() + all.back()->height();
    if (std::abs(list->emptySpace()->y() - bottom) > 0.5f) {
      return ::testing::AssertionFailure()
             << "spacer at " << list->emptySpace()->y() << ", last entry ends at " << bottom;
    }
    return ::testing::AssertionSuccess();
  };
  EXPECT_TRUE(stacked());

  // A live offer, answered: the answer takes its place.
  auto offer = entry(std::make_shared<DecisionList>(*host, nullptr, false), 30);
  offer->addDecision(node(1, Node::DECISION, "Of course I'll help you."));
  offer->addDecision(node(2, Node::DECISION, "Who are you?"));
  list->addItem(offer);
  play(500);
  ASSERT_GT(offer->height(), 100);
  auto answer =
      entry(std::make_shared<ChatMessageUser>(*host, offer->decisions()[0], false, true, 0), 30);
  list->addItem(answer);
  EXPECT_EQ(answer->y(), offer->y());
  EXPECT_EQ(offer->parent(), nullptr);
  list->addItem(entry(std::make_shared<DayEntry>(*host, "later"), 30));
  EXPECT_TRUE(stacked());

  // The player scrolls to the very top: the older five come in above.
  list->scrollContent()->setVerticalScrollPosition(0);
  list->refreshList();
  EXPECT_EQ(list->backlogSize(), 0u);
  EXPECT_EQ(list->entries().size(), 27u);  // the offer is gone
  EXPECT_TRUE(stacked());
}

TEST_F(ChatListTest, AnAnswersReadTickNeverShowsBeforeItsSentTick) {
  struct Case {
    bool sound;
    double readDelay;
    double sentAt, readAt;  // seconds after the first show; 0: at once
  } cases[] = {
      {true, 0, 0.6, 0.6},    // live, without a read delay
      {true, 3, 0.6, 3},      // live answer to a decision
      {true, 0.2, 0.6, 0.6},  // a read delay shorter than the sending
      {false, 0, 0, 0},       // history
  };
  list = std::make_shared<ChatList>(*host, 637, 900);
  stage().addChild(list);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "sound " << c.sound << ", read delay " << c.readDelay);
    auto answer = entry(std::make_shared<ChatMessageUser>(*host, node(3, Node::TEXTUSER, "Yes."),
                                                          c.sound, true, c.readDelay),
                        30);
    list->addItem(answer);
    ASSERT_EQ(answer->status(), ChatListEntry::STATUS_SHOWN);
    for (int ms = 0; ms <= 4000; ms += 50) {
      const float sentAlpha = answer->sentTick()->alpha();
      const float readAlpha = answer->readTick()->alpha();
      ASSERT_LE(readAlpha, sentAlpha) << "at " << ms << " ms";
      if (ms == 0) {
        EXPECT_EQ(sentAlpha == 1, c.sentAt == 0);
        EXPECT_EQ(readAlpha == 1, c.readAt == 0);
      }
      world->advance(50);
    }
    EXPECT_EQ(answer->readTick()->alpha(), 1);
  }
}

// 45 entries of history: 20 at the first display, then 20 and 5 as the player reaches the top.
// Older pages stack upwards; whatever was at the top stays in view under the last 40 units of
// the new page, and the entries below never move.
TEST_F(ChatListTest, OlderPagesComeInAboveAndTheEntryThatWasAtTheTopStaysInView) {
  list = std::make_shared<ChatList>(*host, 637, 900);
  std::vector<std::shared_ptr<DayEntry>> days;
  for (int i = 0; i < 45; ++i) {
    days.push_back(entry(std::make_shared<DayEntry>(*host, "day " + std::to_string(i)), 30));
    list->addItem(days.back());
  }
  stage().addChild(list);
  auto& scroller = *list->scrollContent();
  const float newestAt = days.back()->y();
  struct Step {
    size_t waiting;  // still in the backlog after the page
    int firstShown;  // the oldest entry in the scroller
  } steps[] = {{25, 25}, {5, 5}, {0, 0}};
  size_t step = 0;
  ASSERT_EQ(list->backlogSize(), steps[step].waiting);
  while (list->backlogSize() > 0) {
    const auto top = list->entries().front();
    list->scrollToStart(0);
    ++step;
    SCOPED_TRACE(testing::Message() << "page " << step);
    ASSERT_EQ(list->backlogSize(), steps[step].waiting);
    EXPECT_EQ(list->entries().front(), days[steps[step].firstShown]);
    // The new page ends 40 units below the top edge; the old top follows after its gap.
    EXPECT_NEAR(top->y() - top->gap() - scroller.verticalScrollPosition(), 40, 0.5f);
    EXPECT_EQ(top->status(), ChatListEntry::STATUS_SHOWN);
  }
  auto all = list->entries();
  ASSERT_EQ(all.size(), 45u);
  for (size_t i = 1; i < all.size(); ++i) {
    EXPECT_NEAR(all[i]->y(), all[i - 1]->y() + all[i - 1]->height() + all[i]->gap(), 0.5f);
  }
  EXPECT_EQ(days.back()->y(), newestAt);
  // The very top is the oldest entry's gap above it; a live entry still lands at the bottom.
  list->scrollToStart(0);
  EXPECT_NEAR(scroller.verticalScrollPosition(), all.front()->y() - all.front()->gap(), 0.5f);
  auto live = entry(std::make_shared<DayEntry>(*host, "now"), 30);
  list->addItem(live);
  list->scrollToEnd(true, 0);
  EXPECT_NEAR(live->y(), days.back()->y() + days.back()->height() + 30, 0.5f);
  EXPECT_NEAR(scroller.verticalScrollPosition(), scroller.maxVerticalScrollPosition(), 0.5f);
  EXPECT_EQ(live->status(), ChatListEntry::STATUS_SHOWN);
}

// Hours of play send many photos; only those near the screen may hold their pixels.
TEST_F(ChatListTest, APhotoScrolledFarAwayGivesBackItsPixelsAndHasThemAgainWhenSeen) {
  list = std::make_shared<ChatList>(*host, 637, 900);
  stage().addChild(list);
  auto photoNode = node(4, Node::IMAGE, "");
  photoNode->nodePayload = {{"filename", "pic_rain_street"}};
  photoNode->status = Node::FINISHED;
  auto picture = entry(std::make_shared<ChatPicture>(*host, photoNode, false), 30);
  list->addItem(picture);
  ASSERT_EQ(picture->status(), ChatListEntry::STATUS_SHOWN);
  ASSERT_NE(picture->picture()->texture(), nullptr);
  const float width = picture->picture()->width(), height = picture->picture()->height();
  std::weak_ptr<fw::Texture> pixels = picture->picture()->texture();

  for (int i = 0; i < 30; ++i) list->addItem(entry(std::make_shared<DayEntry>(*host, "day"), 30));
  list->scrollToEnd(true, 0);
  ASSERT_EQ(picture->status(), ChatListEntry::STATUS_HIDDEN);
  EXPECT_EQ(picture->picture()->texture(), nullptr);
  EXPECT_TRUE(pixels.expired());  // nothing else kept the decoded photo
  EXPECT_EQ(picture->picture()->width(), width);  // its place in the list stays as it was
  EXPECT_EQ(picture->picture()->height(), height);

  list->scrollToStart(0);
  ASSERT_EQ(picture->status(), ChatListEntry::STATUS_SHOWN);
  ASSERT_NE(picture->picture()->texture(), nullptr);
  EXPECT_EQ(picture->picture()->texture(), host->assets().getTexture("pic_rain_street"));
  EXPECT_EQ(picture->picture()->width(), width);
}

// Messages scrolled far away let go of their placed glyphs; scrolled back, the screen shows
// them pixel for pixel as before (the scroll bar at the right edge comes back a moment after a
// jump and is left out).
TEST_F(ChatListTest, MessagesScrolledFarAwayAndBackLookAsTheyDidBefore) {
  list = std::make_shared<ChatList>(*host, 637, 900);
  stage().addChild(list);
  for (int i = 0; i < 40; ++i) {
    list->addItem(entry(std::make_shared<ChatMessageVedra>(
                            *host, node(200 + i, Node::TEXT, "Message " + std::to_string(i) +
                                                                 ": is somebody on the stairs?"),
                            false, true),
                        30));
  }
  list->scrollToStart(0);
  const auto pixels = [&](const Frame& frame) {
    std::vector<uint32_t> out;
    for (int y = 0; y < frame.surface->h; ++y) {
      for (int x = 0; x < frame.surface->w - 20; ++x) out.push_back(frame.rgb(x, y));
    }
    return out;
  };
  const auto before = pixels(screenshot(dir.file("chat_list_top.png")));
  list->scrollToEnd(true, 0);
  const auto atEnd = pixels(screenshot(dir.file("chat_list_end.png")));
  EXPECT_NE(atEnd, before);
  list->scrollToStart(0);
  EXPECT_EQ(pixels(screenshot(dir.file("chat_list_top_again.png"))), before);
}

TEST_F(ChatListTest, ANewTextSizeReflowsTheBubblesAndKeepsTheMessageBeingReadInView) {
  const std::string longText =
      "I am standing in the stairwell and the light went out again, somebody is walking around "
      "upstairs and I can hear him stop every time I move.";
  list = std::make_shared<ChatList>(*host, 637, 900);
  std::vector<std::shared_ptr<ChatMessageVedra>> messages;
  for (int i = 0; i < 30; ++i) {
    auto message = entry(std::make_shared<ChatMessageVedra>(
                             *host, node(100 + i, Node::TEXT, i % 3 ? "Are you there?" : longText),
                             false, i % 2 == 0),
                         i % 2 ? 8 : 30);
    messages.push_back(message);
    list->addItem(message);
  }
  stage().addChild(list);  // the newest 20 come in, 10 wait
  list->scrollToEnd(true, 0);
  ASSERT_EQ(list->backlogSize(), 10u);
  auto& scroller = *list->scrollContent();
  // Every bubble's text lies whole inside its bubble, and the bubble on the stage.
  auto inside = [&](const std::shared_ptr<ChatMessageVedra>& m) {
    const fw::TextField& text = *m->textField();
    const fw::Rect bubble = m->bubble()->getBounds(m.get());
    const fw::Rect laid = text.getBounds(m.get());
    const float right = m->body()->x() + text.x() + text.textWidth();
    const float bottom = text.y() + text.textHeight();
    if (right > bubble.right() || bottom > bubble.bottom() || laid.x < bubble.x ||
        m->x() + bubble.right() > 640) {
      return ::testing::AssertionFailure()
             << "text " << text.textWidth() << " x " << text.textHeight() << " at size "
             << text.fontSize() << " in a bubble of " << bubble.width << " x " << bubble.height;
    }
    return ::testing::AssertionSuccess();
  };

  // The player reads message 18, 100 units below the top of the view, and picks 150 %.
  const auto& read = messages[18];
  scroller.setVerticalScrollPosition(read->y() - 100);
  list->refreshList();
  const float before = read->height();
  host->textSize = 1.5;
  list->reflow();
  EXPECT_NEAR(read->textField()->fontSize(), 45, 0.01);
  EXPECT_GT(read->height(), before * 1.3f);
  EXPECT_NEAR(read->y() - scroller.verticalScrollPosition(), 100, 1);
  EXPECT_EQ(read->status(), ChatListEntry::STATUS_SHOWN);
  for (const auto& entry : list->entries()) {
    auto message = std::dynamic_pointer_cast<ChatMessageVedra>(entry);
    ASSERT_TRUE(message);
    EXPECT_TRUE(inside(message)) << "message " << message->node()->id;
  }
  // Stacked anew: each one its own gap below the one before.
  auto all = list->entries();
  for (size_t i = 1; i < all.size(); ++i) {
    EXPECT_NEAR(all[i]->y(), all[i - 1]->y() + all[i - 1]->height() + all[i]->gap(), 0.5f);
  }

  // At the end, the end stays in view: the newest message's bottom is on the screen.
  scroller.setVerticalScrollPosition(scroller.maxVerticalScrollPosition());
  host->textSize = 1.25;
  list->reflow();
  EXPECT_NEAR(scroller.verticalScrollPosition(), scroller.maxVerticalScrollPosition(), 0.5f);
  const auto& newest = messages.back();
  EXPECT_LE(newest->y() + newest->height(), scroller.verticalScrollPosition() + 900);
  EXPECT_EQ(newest->status(), ChatListEntry::STATUS_SHOWN);

  // An older page built after the change comes in at the size now in force.
  scroller.setVerticalScrollPosition(0);
  list->refreshList();
  ASSERT_EQ(list->backlogSize(), 0u);
  EXPECT_NEAR(messages[0]->textField()->fontSize(), 37.5f, 0.01);
  EXPECT_TRUE(inside(messages[0]));
}

// Wherever the player leaves the view, exactly the entries that reach into it are shown, for
// short and long lists, with the view at the very top, the very bottom and anywhere between.
TEST_F(ChatListTest, ExactlyTheEntriesInTheViewAreShownWhereverItRests) {
  for (const int count : {1, 2, 3, 5, 8, 13, 40}) {
    list = std::make_shared<ChatList>(*host, 637, 150);
    stage().addChild(list);
    std::vector<std::shared_ptr<DayEntry>> days;
    for (int i = 0; i < count; ++i) {
      days.push_back(entry(std::make_shared<DayEntry>(*host, "day " + std::to_string(i)), 30));
      list->addItem(days.back());
    }
    auto& scroller = *list->scrollContent();
    const float end = scroller.maxVerticalScrollPosition();
    std::vector<float> positions;
    for (float at = 0; at < end; at += 17) positions.push_back(at);
    positions.push_back(end);
    // Down to the end and back up, so entries shown before must be hidden again.
    const std::vector<float> back(positions.rbegin(), positions.rend());
    positions.insert(positions.end(), back.begin(), back.end());
    for (const float at : positions) {
      scroller.setVerticalScrollPosition(at);
      list->refreshList();
      const float top = scroller.verticalScrollPosition();
      for (int i = 0; i < count; ++i) {
        const auto& day = days[i];
        const bool inView = day->y() <= top + 150 && day->y() + day->height() >= top;
        ASSERT_EQ(day->status() == ChatListEntry::STATUS_SHOWN, inView)
            << count << " entries, view at " << top << ", entry " << i << " at " << day->y();
      }
    }
    list->removeFromParent();
  }
}

}  // namespace
}  // namespace vedra::chattest
