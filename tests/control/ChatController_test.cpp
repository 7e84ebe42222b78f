#include "control/ChatController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "EngineGame.h"
#include "model/ChatTypesModel.h"
#include "model/VariablesModel.h"

namespace vedra {
namespace {

using enginetest::EngineGame;
using enginetest::T0;
using testdb::LogRecorder;

constexpr int64_t HOUR = 3'600'000;
constexpr int64_t DAY = 24 * HOUR;

// The timing story, dated from its start at T0: opening T0, hello T0 + 1 (3.5 s writing),
// brb T0 + 3501 (40 s away, then 3.5 s writing), hour T0 + 47001 (an hour away), later
// T0 + 3650501 (a day and a half away), the decisions T0 + 133254001. Played live, each wait
// runs for its own length from the moment it starts, so the messages come a millisecond before
// their stamps say (the opening took no time to show).
constexpr int64_t BRB = T0 + 3501;
constexpr int64_t HOUR_AT = T0 + 47'001;
constexpr int64_t LATER_AT = T0 + 3'650'501;

bool has(const std::vector<std::string>& calls, const std::string& call) {
  return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// Where call stands among the calls; -1 when it was not made.
int position(const std::vector<std::string>& calls, const std::string& call) {
  auto it = std::find(calls.begin(), calls.end(), call);
  return it == calls.end() ? -1 : static_cast<int>(it - calls.begin());
}

std::vector<std::string> linesSince(EngineGame& game, size_t from) {
  std::vector<std::string> out;
  const auto& transcript = game.world().transcript();
  for (size_t i = from; i < transcript.size(); ++i) {
    out.push_back(std::to_string(transcript[i].epochMs - T0) + " " + transcript[i].side + " " +
                  transcript[i].text);
  }
  return out;
}

int64_t remaining(EngineGame& game) {
  return game.world().countdown().getBusyCountdown();
}

// --- Real-time waits -------------------------------------------------------------------------

TEST(ChatController, PlaysWritingAndBusyWaitsAgainstTheTimeStamps) {
  EngineGame game("timing");
  game.settingsAtStart = {{"language", "en"}, {"first_skip", 1}};
  game.start();
  ASSERT_TRUE(game.reach(11, Node::WAITING));
  EXPECT_EQ(game.now(), BRB - 1);
  EXPECT_EQ(game.node(12)->date_start, HOUR_AT);  // the path ahead was dated at the start
  EXPECT_EQ(game.node(14)->date_start, T0 + 133'254'001);
  EXPECT_EQ(remaining(game), 40'000);
  const auto& calls = game.world().views()->calls();
  EXPECT_TRUE(has(calls, "setMode writing 10"));
  EXPECT_TRUE(has(calls, "setMode busy 11"));
  EXPECT_TRUE(has(calls, "header offline offline"));  // brb says she is offline while away

  ASSERT_TRUE(game.reach(12, Node::WAITING));
  EXPECT_EQ(game.now(), HOUR_AT - 1);
  EXPECT_EQ(linesSince(game, 0),
            (std::vector<std::string>{"0 screen Connected", "3500 left Hello, are you there?",
                                      "47000 left Back again."}));
  EXPECT_EQ(game.world().views()->latestMessageType(), "text");
  EXPECT_EQ(game.world().controller()->latestWritingDelay(), 3500);
  // Back online when the wait is over and she writes.
  const int over = position(calls, "setMode none 11");
  EXPECT_LT(position(calls, "header offline offline"), over);
  EXPECT_NE(std::find(calls.begin() + over, calls.end(), "header online online"), calls.end());
}

TEST(ChatController, NoWaitIsTimedShorterThan300Milliseconds) {
  struct Case {
    const char* name;
    int64_t node;
    const char* status;
    int64_t closedAt;  // the device clock when the app is closed and opened again
    int64_t shownAt;   // when the node's wait or writing ends
  };
  const std::vector<Case> cases = {
      {"writing 101 ms before it is due", 10, Node::OPEN, T0 + 3400, T0 + 3700},
      {"a wait ending in 101 ms", 11, Node::WAITING, T0 + 43'400, T0 + 43'700},
  };
  for (const Case& c : cases) {
    EngineGame game("timing");
    game.settingsAtStart = {{"first_skip", 1}};
    game.start();
    ASSERT_TRUE(game.reach(c.node, c.status)) << c.name;
    game.closeFor(c.closedAt - game.now());
    game.start();
    const int64_t opened = game.now();
    ASSERT_TRUE(game.runUntil([&] {
      NodePtr node = game.node(c.node);
      return c.status == std::string(Node::OPEN) ? node->hasStatus(Node::FINISHED)
                                                 : node->hasStatus(Node::OPEN);
    })) << c.name;
    EXPECT_EQ(game.now() - opened, c.shownAt - c.closedAt) << c.name;
  }
}

TEST(ChatController, OpensAFullScreenPictureWhereItsEntryIs) {
  EngineGame game("types");
  game.start();
  ChatController& controller = *game.world().controller();
  controller.showFullscreenPicture({{"filename", "wald"}}, 10, 20, 100, 50);
  controller.showFullscreenPicture({{"filename", "wald"}}, -1, 20, 100, 50);
  const auto& shell = game.world().shellCalls();
  EXPECT_TRUE(has(shell, R"(showFullscreenPicture {"filename":"wald"} 60.000000 45.000000)"));
  EXPECT_TRUE(has(shell, R"(showFullscreenPicture {"filename":"wald"} -1.000000 -1.000000)"));
  controller.showEndScreen(true);
  EXPECT_TRUE(has(shell, "showEndScreen fade"));
  EXPECT_EQ(game.world().views()->calls().back(), "header fadeTo 1");
}

TEST(ChatController, ATextDueWhileTheAppWasClosedShowsAtOnceSilently) {
  EngineGame game("timing");
  game.settingsAtStart = {{"language", "en"}};
  game.start();
  ASSERT_TRUE(game.reach(11, Node::WAITING));
  game.closeFor(20 * 60'000);
  game.start();
  const auto& calls = game.world().views()->calls();
  EXPECT_TRUE(has(calls, "loadMessage 11 text silent"));
  EXPECT_FALSE(has(calls, "setMode writing 11"));
  EXPECT_EQ(linesSince(game, 0), std::vector<std::string>{"1203500 left Back again."});
  // The wait resumes at the first node still ahead, for what is left of it.
  ASSERT_EQ(game.first()->id, 12);
  EXPECT_TRUE(game.first()->hasStatus(Node::WAITING));
  EXPECT_EQ(remaining(game), HOUR_AT + HOUR - game.now());
}

TEST(ChatController, ADayLaterEveryDueMessageFollowsInOrder) {
  EngineGame game("timing");
  game.settingsAtStart = {{"language", "en"}};
  game.start();  // the opening is shown, hello is being written
  game.closeFor(DAY);
  game.start();
  EXPECT_EQ(linesSince(game, 0), (std::vector<std::string>{"86400000 left Hello, are you there?",
                                                           "86400000 left Back again.",
                                                           "86400000 left An hour later."}));
  const auto& calls = game.world().views()->calls();
  EXPECT_LT(position(calls, "loadMessage 10 text silent"),
            position(calls, "loadMessage 11 text silent"));
  EXPECT_LT(position(calls, "loadMessage 11 text silent"),
            position(calls, "loadMessage 12 text silent"));
  EXPECT_FALSE(has(calls, "setMode writing 10"));
  ASSERT_EQ(game.first()->id, 13);
  EXPECT_TRUE(has(calls, "setMode busy 13"));
  EXPECT_EQ(remaining(game), LATER_AT + 129'600'000 - game.now());
  // The history of the next start shows what was shown, the opening first; the wait still runs.
  game.crash();
  game.start();
  EXPECT_EQ(game.world().views()->history(), (std::vector<int64_t>{1185, 10, 11, 12}));
  EXPECT_EQ(game.first()->id, 13);
}

TEST(ChatController, BusyWaitsAreShortenedByTheDelayBonus) {
  EngineGame game("timing");
  game.settingsAtStart = {{"language", "en"}, {"delay_bonus", 1}, {"first_skip", 1}};
  game.start();
  ASSERT_TRUE(game.reach(11, Node::WAITING));
  EXPECT_EQ(remaining(game), 36'000);  // 40 s x 0.9
  ASSERT_TRUE(game.reach(12, Node::WAITING));
  EXPECT_EQ(game.now(), BRB - 1 + 36'000 + 3500);
  EXPECT_EQ(game.node(12)->date_start, BRB + 36'000 + 3500);  // the dating took the bonus too
  EXPECT_EQ(remaining(game), 3'240'000);
}

TEST(ChatController, ReturningToTheForegroundTimesTheWaitByTheDeviceClock) {
  struct Case {
    const char* name;
    int64_t clockShift;  // how the player set the device clock during the hour's wait
    int64_t firstAfter;  // the first current node right after the return
    int64_t waitEnd;     // the stamp its wait ends at; 0: its own length from the return
  };
  const std::vector<Case> cases = {
      {"forward two hours: the wait is over", 2 * HOUR, 13, LATER_AT + 129'600'000},
      {"back a day: at most the wait's own length", -DAY, 12, 0},
      {"forward ten minutes: ten minutes less", 10 * 60'000, 12, HOUR_AT + HOUR},
  };
  for (const Case& c : cases) {
    EngineGame game("timing");
    game.settingsAtStart = {{"first_skip", 1}};
    game.start();
    ASSERT_TRUE(game.reach(12, Node::WAITING)) << c.name;
    game.world().setAppActive(false);
    game.world().setDeviceClock(game.now() + c.clockShift);
    game.world().setAppActive(true);
    game.world().settle();
    ASSERT_EQ(game.first()->id, c.firstAfter) << c.name;
    EXPECT_EQ(remaining(game), c.waitEnd ? c.waitEnd - game.now() : HOUR) << c.name;
  }
  // Set back, the wait ends its own length after the return, and the text follows after its
  // writing time.
  EngineGame game("timing");
  game.settingsAtStart = {{"first_skip", 1}};
  game.start();
  ASSERT_TRUE(game.reach(12, Node::WAITING));
  game.world().setDeviceClock(game.now() - DAY);
  game.world().setAppActive(true);
  const int64_t back = game.clock->monotonicMs();
  ASSERT_TRUE(game.reach(13));
  EXPECT_EQ(game.clock->monotonicMs() - back, HOUR + 3500);
}

// --- Skipping --------------------------------------------------------------------------------

TEST(ChatController, SkipsAWaitForSkipcoins) {
  struct Case {
    const char* name;
    int64_t coins;
    int firstSkip;
    int64_t waitingAt;  // the node whose wait is skipped
    bool pressSkip;     // the player presses skip (else the bar offers it by itself)
    std::string popup;  // the popup's call, empty for none
    int64_t coinsAfter;
    bool skipped;
  };
  const std::vector<Case> cases = {
      {"cheap with coins: no question", 100, 1, 11, true, "", 90, true},
      {"too few coins: the shop", 30, 1, 12, true,
       "popup choice Skip? | Only 30 Skipcoins, 75 needed.", 30, false},
      {"the first long wait offers the skip by itself", 100, 0, 11, false,
       "popup choice Skip? | You have 100 Skipcoins. Skip for 10?", 90, true},
  };
  for (const Case& c : cases) {
    EngineGame game("timing");
    game.settingsAtStart = {
        {"language", "en"}, {"premium_currency", c.coins}, {"first_skip", c.firstSkip}};
    game.onLoaded = [](play::StoryWorld& world) {
      world.onViewsCreated = [](play::HeadlessViews& views) {
        views.answerPopup = [](const std::string&, const std::string&) { return true; };
      };
    };
    game.start();
    int payments = 0;
    game.world().appEvents().addEventListener(ChatController::PAYMENT_WAS_FINISHED,
                                              [&](fw::Event&) { ++payments; });
    ASSERT_TRUE(game.reach(c.waitingAt, Node::WAITING)) << c.name;
    const int64_t left = remaining(game);
    if (c.pressSkip) game.world().controller()->skipCurrentDelay();
    game.world().advance(1000);  // the player reads the popup, if any
    const auto& calls = game.world().views()->calls();
    const bool asked = std::any_of(calls.begin(), calls.end(), [](const std::string& call) {
      return call.rfind("popup", 0) == 0;
    });
    EXPECT_EQ(asked, !c.popup.empty()) << c.name;
    if (!c.popup.empty()) {
      EXPECT_TRUE(has(calls, c.popup)) << c.name;
    }
    EXPECT_EQ(game.settings().getSettingInt("premium_currency"), c.coinsAfter) << c.name;
    EXPECT_EQ(game.settings().getSettingInt("first_skip"), 1) << c.name;
    EXPECT_EQ(payments, c.skipped ? 1 : 0) << c.name;
    EXPECT_EQ(game.world().controller()->isBusy(), !c.skipped) << c.name;
    EXPECT_EQ(has(game.world().shellCalls(), "showCurrencyShop"), !c.skipped) << c.name;
    if (c.skipped) {
      EXPECT_EQ(game.node(c.waitingAt)->status, "open") << c.name;
      const nlohmann::json& event = game.world().savedEvents().back();
      // The price is worked out from the countdown's last tick: the player who waited for the
      // offer to open pays for a second less.
      const int64_t waited = c.pressSkip ? left : left - 1000;
      EXPECT_EQ(event, (nlohmann::json{{"kind", "waiting_skipped"},
                                       {"node_id", c.waitingAt},
                                       {"cost", 10},
                                       {"waittime", waited}}))
          << c.name;
    }
  }
}

TEST(ChatController, AnOfferAnsweredAfterTheWaitEndedChargesNothing) {
  EngineGame game("timing");
  game.settingsAtStart = {{"premium_currency", 100}, {"first_skip", 0}};
  game.onLoaded = [](play::StoryWorld& world) {
    world.onViewsCreated = [](play::HeadlessViews& views) {
      views.answerPopup = [](const std::string&, const std::string&) { return true; };
      views.popupReadMs = 60'000;  // the player answers after the 40 s wait is over
    };
  };
  game.start();
  ASSERT_TRUE(game.reach(11, Node::WAITING));
  game.world().advance(61'000);  // meanwhile the next wait has begun; it is not the one offered
  EXPECT_EQ(game.settings().getSettingInt("premium_currency"), 100);
  EXPECT_EQ(game.first()->id, 12);
  EXPECT_TRUE(game.world().controller()->isBusy());
}

TEST(ChatController, TheSkipOfferOfAWaitThatEndedClosesItself) {
  EngineGame game("timing");
  game.settingsAtStart = {{"premium_currency", 30}, {"first_skip", 0}};
  game.onLoaded = [](play::StoryWorld& world) {
    world.onViewsCreated = [](play::HeadlessViews& views) {
      views.popupReadMs = 3'600'000;  // the player leaves the offer up
    };
  };
  game.start();
  ASSERT_TRUE(game.reach(11, Node::WAITING));
  game.world().advance(61'000);
  const auto& calls = game.world().views()->calls();
  auto offer = std::find_if(calls.begin(), calls.end(), [](const std::string& call) {
    return call.rfind("popup choice", 0) == 0;
  });
  ASSERT_NE(offer, calls.end());
  // The wait ended under the open offer: the offer went with it, before the next wait began.
  auto withdrawn = std::find(offer, calls.end(), "popup withdrawn");
  EXPECT_NE(withdrawn, calls.end());
  EXPECT_EQ(game.world().views()->currentQuestion(), 0u);
  EXPECT_EQ(game.settings().getSettingInt("premium_currency"), 30);
}

// --- Every type ------------------------------------------------------------------------------

TEST(ChatController, PlaysEveryNodeTypeAsItsRowSays) {
  EngineGame game("types");
  game.settingsAtStart = {{"language", "en"}, {"push_auth", "authorized"}};
  game.onLoaded = [](play::StoryWorld& world) { world.soundLengths["rain"] = 5000; };
  game.start();
  ASSERT_FALSE(game.runUntil([] { return false; }));  // plays until the story rests
  ASSERT_EQ(game.first()->id, 79);                    // the textstatus node is never passed
  EXPECT_EQ(game.first()->status, "open");

  const auto& calls = game.world().views()->calls();
  const auto& shell = game.world().shellCalls();
  // The answer after the name input comes without writing, 1 to 4 s later.
  const auto answer = std::find_if(calls.begin(), calls.end(), [](const std::string& call) {
    return call.rfind("loadMessage 59 textuser sound delay ", 0) == 0;
  });
  ASSERT_NE(answer, calls.end());
  EXPECT_FALSE(has(calls, "setMode writing_user 59"));
  // A later one, not right after an input or a decision, is written.
  EXPECT_TRUE(has(calls, "setMode writing_user 77"));
  EXPECT_TRUE(has(calls, "setPicture 60"));
  EXPECT_TRUE(has(calls, "popup info Note | Read this."));
  EXPECT_TRUE(has(shell, "showFadeText 62"));
  EXPECT_TRUE(has(calls, "switchMusic loop2 5 2"));
  EXPECT_EQ(game.settings().getSettingText("bgsound"), "loop2");
  EXPECT_TRUE(has(calls, "setCurrentBg bg03"));
  EXPECT_EQ(game.settings().getSettingText("current_bg"), "bg03");
  EXPECT_TRUE(has(calls, "playChatSound rain"));
  EXPECT_TRUE(has(calls, "fadeoutChatSounds 0"));
  EXPECT_LT(position(calls, "chat fadeTo 0"), position(calls, "chat fadeTo 1"));
  EXPECT_TRUE(has(calls, "header fadeTo 0"));
  EXPECT_EQ(game.settings().getSettingInt("chat_fade"), 1);
  EXPECT_TRUE(has(calls, "loadMessage 70 schreibmaschine sound"));
  EXPECT_TRUE(has(calls, "loadMessage 71 pictureseries sound"));
  EXPECT_TRUE(has(calls, "loadMessage 72 social sound"));
  EXPECT_TRUE(has(calls, "loadMessage 74 payment sound"));
  EXPECT_TRUE(has(calls, "battery low"));
  EXPECT_EQ(game.world().reloads(), 0);  // the chat type it names is the active one
  for (int64_t id : {60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78}) {
    EXPECT_EQ(game.node(id)->status, "finished") << id;
  }
  // A sound that plays once counts in the look-ahead's timing.
  EXPECT_EQ(game.node(67)->date_start - game.node(66)->date_start, 5000);
  // The notification node's own notification offers the coin shop.
  const auto& pending = game.notifications.pending;
  auto own = std::find_if(pending.begin(), pending.end(),
                          [](const auto& p) { return p.notification.id == 75; });
  ASSERT_NE(own, pending.end());
  EXPECT_EQ(own->notification.title, "Torvia");
  EXPECT_EQ(own->notification.body, "Alex, call me");
  EXPECT_EQ(own->notification.payload, R"({"currencyshop":true})");
  EXPECT_EQ(own->notification.delaySeconds, 600);
  EXPECT_EQ(game.world().savedEvents().back(), (nlohmann::json{{"kind", "social_reached"}}));
}

TEST(ChatController, AStoppingDelayWaitsForTheAppToComeBack) {
  EngineGame game("types");
  game.start();
  game.world().setAppActive(false);
  ASSERT_TRUE(game.reach(63));
  game.runUntil([] { return false; });
  EXPECT_EQ(game.first()->id, 63);  // held while the app is in the background
  game.world().setAppActive(true);
  game.world().settle();
  EXPECT_EQ(game.node(63)->status, "finished");
  EXPECT_GT(game.first()->id, 63);
}

TEST(ChatController, AChatTypeSwitchReloadsTheGameInTheNewLook) {
  EngineGame game("types");
  game.patch("UPDATE nodes SET payload = '{\"type_id\": 2, \"children\": [77]}' WHERE id = 76");
  game.start();
  ASSERT_TRUE(game.reach(77));
  EXPECT_EQ(game.world().reloads(), 1);
  EXPECT_EQ(game.world().activeChatType()->id, 2);
  EXPECT_EQ(game.node(76)->status, "finished");  // handled again after the reload, then passed
  EXPECT_EQ(game.node(77)->chat_type_id, 2);
  EXPECT_EQ(game.world().views()->history(), std::vector<int64_t>{});  // a look of its own
  EXPECT_EQ(game.query("SELECT id FROM chat_types WHERE active = 1")->front()["id"], 2);
}

TEST(ChatController, BadContentIsLoggedAndTheStoryGoesOnOrRests) {
  struct Case {
    const char* name;
    const char* story;
    const char* sql;
    const char* logged;
    std::function<void(EngineGame&)> check;
  };
  const std::vector<Case> cases = {
      {"a chat type that does not exist", "types",
       "UPDATE nodes SET payload = '{\"type_id\": 9, \"children\": [77]}' WHERE id = 76",
       "switches to chat type 9, which does not exist",
       [](EngineGame& g) {
         EXPECT_TRUE(g.reach(77));
         EXPECT_EQ(g.world().reloads(), 0);
       }},
      {"a negative wait", "timing",
       "UPDATE nodes SET payload = '{\"delay_busy\": -40, \"children\": [12]}' WHERE id = 11",
       "delay_busy -40 s is outside 0 .. one year",
       [](EngineGame& g) {
         EXPECT_TRUE(g.reach(11));
         EXPECT_EQ(g.first()->status, "open");  // no wait at all
         EXPECT_TRUE(g.reach(12, Node::WAITING));
         EXPECT_EQ(g.now(), BRB - 1 + 3500);
       }},
      {"a wait of centuries", "timing",
       "UPDATE nodes SET payload = '{\"delay_busy\": 1e12, \"children\": [12]}' WHERE id = 11",
       "delay_busy 1000000000000.0 s is outside 0 .. one year",
       [](EngineGame& g) {
         EXPECT_TRUE(g.reach(11, Node::WAITING));
         EXPECT_EQ(remaining(g), 365 * DAY);  // held to a year
       }},
      {"a payload that is no JSON", "timing",
       "UPDATE nodes SET payload = '{delay_busy: 40' WHERE id = 11",
       "node 11: payload is not a JSON object",
       [](EngineGame& g) {
         EXPECT_FALSE(g.runUntil([] { return false; }));
         EXPECT_EQ(g.node(11)->status, "finished");  // shown, then the walk rests quietly
         EXPECT_EQ(g.first()->id, 11);
       }},
      {"a popup without its texts", "types",
       "UPDATE nodes SET payload = '{\"children\": [62]}' WHERE id = 61", "",
       [](EngineGame& g) { EXPECT_TRUE(g.reach(62)); }},
      {"a chat type switch without a type", "types",
       "UPDATE nodes SET payload = '{\"children\": [77]}' WHERE id = 76",
       "switches to chat type null, which does not exist",
       [](EngineGame& g) {
         EXPECT_TRUE(g.reach(77));
         EXPECT_EQ(g.world().reloads(), 0);
       }},
      {"a condition on a variable that does not exist", "branches",
       "UPDATE nodes SET payload = '{\"variable_id\": 99, \"condition_type\": \"eq\", "
       "\"condition_value\": 1, \"children\": [45]}' WHERE id = 43",
       "condition 43 tests variable 99, which does not exist",
       [](EngineGame& g) { EXPECT_TRUE(g.reach(46)); }},  // "yes": the next that holds
  };
  for (const Case& c : cases) {
    LogRecorder log;
    EngineGame game(c.story);
    game.patch(c.sql);
    game.settingsAtStart = {{"first_skip", 1}};
    game.start();
    c.check(game);
    if (*c.logged) {
      EXPECT_TRUE(log.has(c.logged)) << c.name << ": " << c.logged;
    }
  }
}

// --- Stopping and rewinding ------------------------------------------------------------------

TEST(ChatController, AStoppedGameDoesNothingMore) {
  EngineGame game("timing");
  game.settingsAtStart = {{"first_skip", 1}};
  game.start();
  ASSERT_TRUE(game.reach(11, Node::WAITING));
  ChatController& controller = *game.world().controller();
  controller.stopGame();
  EXPECT_TRUE(controller.gameStopped());
  EXPECT_EQ(controller.chat(), nullptr);
  const auto& calls = game.world().views()->calls();
  EXPECT_LT(position(calls, "stopBackgroundAnimations"), position(calls, "dispose"));
  EXPECT_TRUE(has(calls, "removeAllSounds"));
  EXPECT_FALSE(controller.isBusy());
  const int64_t steps = game.settings().getSettingInt("node_sort");
  bool delivered = false;
  game.nodes().getNextNode(game.node(11), [&](const NodeList&) { delivered = true; });
  game.runUntil([] { return false; });
  EXPECT_FALSE(delivered);
  EXPECT_EQ(game.settings().getSettingInt("node_sort"), steps);
  EXPECT_EQ(game.node(11)->status, "waiting");
}

// Takes the last answer of every decision: the way into the last night's game over.
void playToTheLastNightsGameOver(EngineGame& game) {
  game.onLoaded = [](play::StoryWorld& world) {
    world.onViewsCreated = [](play::HeadlessViews& views) {
      views.chooseDecision = [](const NodeList& offered) { return offered.size() - 1; };
    };
  };
  game.start();
  ASSERT_TRUE(game.runUntil([&] { return game.world().gameOverShown() != nullptr; }));
}

TEST(ChatController, ARewoundChapterIsWaitedAgain) {
  EngineGame game("branches");
  game.settingsAtStart = {{"first_skip", 1}};
  ASSERT_NO_FATAL_FAILURE(playToTheLastNightsGameOver(game));
  const int64_t firstHide = game.node(2431)->date_start;
  game.world().advance(HOUR);
  game.nodes().rewindChapter();
  game.world().settle();
  EXPECT_EQ(game.settings().getSettingInt("chat_fade"), 1);
  ASSERT_EQ(game.first()->id, 2429);
  EXPECT_EQ(game.node(2429)->date_start, game.now());  // dated anew, not passed at once
  EXPECT_EQ(game.node(2430)->status, "closed");
  ASSERT_TRUE(game.reach(2431, Node::WAITING));
  EXPECT_GT(game.node(2431)->date_start, firstHide);
  EXPECT_EQ(remaining(game), 30'000);
}

TEST(ChatController, ARewoundChapterIsTheNewestStepNotTheStepItFirstHad) {
  EngineGame game("branches");
  ASSERT_NO_FATAL_FAILURE(playToTheLastNightsGameOver(game));
  const int64_t firstStep = game.node(2429)->sort;
  const int64_t gameOverStep = game.settings().getSettingInt("node_sort");
  ASSERT_GT(gameOverStep, firstStep);
  game.nodes().rewindChapter();
  game.world().settle();
  ASSERT_EQ(game.first()->id, 2429);
  EXPECT_EQ(game.node(2429)->sort, gameOverStep + 1);
  EXPECT_EQ(game.settings().getSettingInt("node_sort"), gameOverStep + 1);
}

// --- Reminders -------------------------------------------------------------------------------

TEST(ChatController, RemindsOfADecisionTwoHoursAhead) {
  struct Case {
    const char* name;
    const char* state;
    std::string typed;
    size_t reminders;
  };
  const std::vector<Case> cases = {
      {"with a name", "UPDATE settings SET push_auth = 'authorized'", "mia", 7},
      {"without a name",
       "UPDATE settings SET push_auth = 'authorized';"
       "DELETE FROM variables WHERE name = 'username'",
       "mia", 7},
      {"reminders switched off", "UPDATE settings SET push_auth = 'denied'", "mia", 0},
  };
  const std::vector<int64_t> delays = {7200, 8100, 11700, 54900, 98100, 141300, 184500};
  for (const Case& c : cases) {
    EngineGame game("reminders");
    game.patch(c.state);
    game.settingsAtStart = {{"language", "en"}, {"first_skip", 1}};
    game.onLoaded = [&](play::StoryWorld& world) {
      world.onViewsCreated = [&](play::HeadlessViews& views) { views.typedName = c.typed; };
    };
    game.start();
    ASSERT_TRUE(game.reach(20, Node::WAITING)) << c.name;
    const auto& pending = game.notifications.pending;
    ASSERT_EQ(pending.size(), c.reminders) << c.name;
    const bool named = std::string(c.name) == "with a name";
    for (size_t i = 0; i < pending.size(); ++i) {
      const fw::LocalNotification& n = pending[i].notification;
      EXPECT_EQ(n.id, 21 + static_cast<int64_t>(i)) << c.name;  // the last decision of the path
      EXPECT_EQ(n.delaySeconds, delays[i]) << c.name << " " << i;
      EXPECT_EQ(n.alert, "Torvia");
      EXPECT_EQ(n.title, "Torvia");
      EXPECT_EQ(n.payload, R"({"node_id":21})");
      EXPECT_FALSE(n.category.has_value());
      const auto& table =
          i < 3 ? NodesModel::notificationTextsNew() : NodesModel::notificationTextsOld();
      if (!named) {
        EXPECT_EQ(n.body, table.front().en) << i;
        continue;
      }
      bool fromTable = false;
      for (const auto& text : table) {
        std::string expected = text.en;
        for (size_t at = expected.find("%username%"); at != std::string::npos;
             at = expected.find("%username%")) {
          expected.replace(at, 10, "Mia");
        }
        fromTable |= n.body == expected;
      }
      EXPECT_TRUE(fromTable) << i << ": " << n.body;
    }
    // The story goes on the same either way; the game over takes every reminder away.
    ASSERT_TRUE(game.runUntil([&] { return game.world().gameOverShown() != nullptr; })) << c.name;
    EXPECT_TRUE(pending.empty()) << c.name;
  }
}

TEST(ChatController, AllowingRemindersSchedulesThemForTheWaitUnderWay) {
  EngineGame game("reminders");
  game.settingsAtStart = {{"language", "en"}, {"first_skip", 1}};
  game.onLoaded = [](play::StoryWorld& world) {
    world.onViewsCreated = [](play::HeadlessViews& views) {
      views.answerPopup = [](const std::string& title, const std::string&) {
        return title == "Messages";  // yes to the reminders, no to anything else
      };
    };
  };
  game.start();
  ASSERT_TRUE(game.reach(20, Node::WAITING));
  EXPECT_TRUE(has(game.world().shellCalls(), "askPushPermissions"));
  EXPECT_TRUE(game.notifications.pending.empty());
  game.world().advance(1000);  // the player says yes
  EXPECT_EQ(game.settings().getSettingText("push_auth"), "authorized");
  EXPECT_EQ(game.notifications.registrations, 1);
  ASSERT_EQ(game.notifications.pending.size(), 7u);
  EXPECT_EQ(game.notifications.pending[0].notification.delaySeconds, 7199);
  EXPECT_TRUE(game.world().controller()->isBusy());  // delivered again, timed from the stamps
  EXPECT_EQ(remaining(game), 2 * HOUR - 1000);
}

// --- Crash and resume ------------------------------------------------------------------------

struct Snapshot {
  int64_t current = 0;
  std::string status;
  std::map<int64_t, int64_t> stamps;  // id -> date_start
};

Snapshot snapshot(EngineGame& game) {
  Snapshot s;
  if (NodePtr first = game.first()) {
    s.current = first->id;
    s.status = first->status;
  }
  for (const NodePtr& node : game.nodes().nodes()) s.stamps[node->id] = node->date_start;
  return s;
}

// Plays to the end; with crashes, every object is dropped after every step and the game
// started again from the file. Gives the transcript, times relative to T0.
std::vector<std::string> playThrough(const char* story, bool crashes) {
  EngineGame game(story);
  game.settingsAtStart = {{"language", "en"}, {"first_skip", 1}};
  game.start();
  std::vector<std::string> lines;
  size_t seen = 0;
  auto collect = [&] {
    for (const std::string& line : linesSince(game, seen)) lines.push_back(line);
    seen = game.world().transcript().size();
  };
  int deliveries = 0;
  auto listen = [&] {
    game.nodes().addEventListener(NodesModel::MESSAGE_RECEIVED, [&](fw::Event&) { ++deliveries; });
  };
  listen();
  for (int steps = 0; steps < 1'000'000; ++steps) {
    if (game.world().endScreenShown() || game.world().gameOverShown()) break;
    const int before = deliveries;
    if (!game.world().advanceToNextTimer()) break;
    if (!crashes || deliveries == before) continue;
    const Snapshot was = snapshot(game);
    collect();
    game.crash();
    game.start();
    seen = 0;
    listen();
    deliveries = before + 1;
    const Snapshot now = snapshot(game);
    EXPECT_EQ(now.current, was.current) << story << " step " << steps;
    EXPECT_EQ(now.stamps, was.stamps) << story << " step " << steps;
  }
  collect();
  return lines;
}

TEST(ChatController, AfterACrashAtAnyStepTheStoryResumesWhereItStood) {
  for (const char* story : {"timing", "branches"}) {
    const std::vector<std::string> straight = playThrough(story, false);
    ASSERT_GT(straight.size(), 5u) << story;
    EXPECT_EQ(playThrough(story, true), straight) << story;
  }
}

}  // namespace
}  // namespace vedra
