// The story's set pieces in the real app, headless, on a manual clock with the fixture story's
// encrypted database and the built art: the start screen, the typewriter pages (the title page
// among them), a picture series, a fading line, both game overs, the end screen and the
// full-screen picture. Each is handled as a player would, by touches on the screen.
//
// Screenshots go to $VEDRA_SCREENSHOT_DIR when it is set (to look at them), else to the test's
// temporary folder.
#include <gtest/gtest.h>

#include <SDL2/SDL_image.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "App.h"
#include "Config.h"
#include "control/ChatController.h"
#include "framework/controls/Button.h"
#include "framework/controls/PageIndicator.h"
#include "framework/controls/PageScroller.h"
#include "framework/controls/ScrollContainer.h"
#include "framework/core/Clock.h"
#include "framework/core/EventLoop.h"
#include "framework/display/Image.h"
#include "framework/display/Stage.h"
#include "framework/display/TextField.h"
#include "framework/platform/Display.h"
#include "model/AchievementsModel.h"
#include "model/NodesModel.h"
#include "model/PlayerOptionsModel.h"
#include "model/SettingsModel.h"
#include "tests/support/AppDriver.h"
#include "tests/utils/connection/local/TestDatabase.h"
#include "utils/AssetManager.h"
#include "view/Chat.h"
#include "view/GameViews.h"
#include "view/components/EndScreen.h"
#include "view/components/GameOverScreen.h"
#include "view/components/GameOverScreen29.h"
#include "view/components/PictureSeries.h"
#include "view/components/PictureShow.h"
#include "view/components/Schreibmaschine.h"
#include "view/components/VedraStart.h"
#include "view/components/chat/ChatBottom.h"
#include "view/components/chat/ChatList.h"
#include "view/components/chat/entries/ChatMessage.h"
#include "view/components/chat/entries/ChatPictureSeries.h"
#include "view/components/chat/entries/DecisionList.h"
#include "view/components/chat/entries/FadeText.h"
#include "view/components/header/Header.h"
#include "view/components/header/MainMenu.h"
#include "view/components/header/MenuButton.h"

namespace vedra {
namespace {

namespace fs = std::filesystem;

std::string installDir() {
  return fs::path(VEDRA_TEST_ASSETS_DIR).parent_path().string();
}

class SetPiecesTest : public ::testing::Test {
 protected:
  void SetUp() override { Config::getInstance().reset(); }
  void TearDown() override {
    stop();
    AssetManager::destroy();
    display.reset();
    Config::getInstance().reset();
  }

  // A start of the game on the fixture story (its working copy survives a stop()).
  void start(const std::string& language = "en") {
    const std::string working = data.file("storage/assets/db/TorviaDB.db");
    if (!fs::exists(working)) {
      fs::create_directories(fs::path(working).parent_path());
      fs::copy_file(story, working);
    }
    Config& config = Config::getInstance();
    config.URL_LIVE = "http://127.0.0.1:9/";  // refused at once
    config.ALLOW_HTTP = true;
    config.systemLanguage = language;
    if (!display) {
      fw::DisplayOptions options;
      options.headless = true;
      options.fit = fw::StageFit::Pixels;
      display = std::make_unique<fw::Display>(loop, options);
      // The software renderer is the slow part; animations land on their targets at any rate.
      loop.setFrameInterval(100);
    }
    config.onResize(stage().stageWidth(), stage().stageHeight());
    App::Options options;
    options.installDir = installDir();
    options.storageDir = data.file("storage");
    options.onReady = [this] { ++ready; };
    ready = 0;
    app = std::make_shared<App>(loop, stage(), nullptr, options);
    stage().addChild(app);
    ASSERT_TRUE(play([&] { return ready == 1; }, 30000)) << "stopped in " << int(app->state());
  }
  // Closing the game: the app goes, the database settles.
  void stop() {
    if (!app) return;
    app->removeFromParent();
    app.reset();
    for (int i = 0; i < 50; ++i) loop.runUntil([] { return false; }, 2);
  }

  // The clock moves in small steps while the workers' answers come in.
  bool play(const std::function<bool()>& done, int64_t limitMs) {
    return testsupport::playSteps(loop, done, limitMs, STEP);
  }
  void wait(int64_t ms) {
    play([] { return false; }, ms);
  }

  fw::Stage& stage() { return display->stage(); }
  Chat* chat() { return app && app->views() ? app->views()->chat() : nullptr; }
  fw::Sprite& layer(const char* name) {
    return *std::static_pointer_cast<fw::Sprite>(app->getChildByName(name));
  }
  template <typename T>
  std::shared_ptr<T> overlay(const char* name, const char* layerName = "middleLayer") {
    return testsupport::overlayOf<T>(*app, name, layerName);
  }
  std::shared_ptr<VedraStart> startScreen() {
    return chat() ? std::dynamic_pointer_cast<VedraStart>(chat()->startScreen()) : nullptr;
  }
  int64_t setting(const char* key) { return app->settingsModel()->getSettingInt(key); }
  NodePtr node(int64_t id) { return app->nodesModel()->getNodeById(id); }
  NodePtr nodeOfType(const std::string& type, int64_t chapter = -1) {
    for (const NodePtr& n : app->nodesModel()->nodes()) {
      if (n->type == type && (chapter < 0 || n->chapter_id == chapter)) return n;
    }
    return nullptr;
  }

  // The contact's and the player's lines in the chat, in order.
  std::vector<std::string> lines() {
    std::vector<std::string> out;
    for (const auto& message : testsupport::chatMessages(chat())) {
      out.push_back(message->textField() ? message->textField()->text() : "");
    }
    return out;
  }
  bool shows(const std::string& line) {
    auto all = lines();
    return std::find(all.begin(), all.end(), line) != all.end();
  }
  int times(const std::string& line) {
    auto all = lines();
    return static_cast<int>(std::count(all.begin(), all.end(), line));
  }

  void tap(const fw::DisplayObject& object) { testsupport::tap(stage(), object); }
  void tapAt(fw::Point at) { testsupport::tapAt(stage(), at); }
  std::string shot(const std::string& name) { return testsupport::shot(*display, name); }
  // The mean of the colour channels over the middle of a screenshot (0 black .. 255 white).
  static int brightness(const std::string& path) {
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) return -1;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    long sum = 0, n = 0;
    for (int y = rgba->h / 4; y < rgba->h * 3 / 4; y += 8) {
      const auto* row = static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch;
      for (int x = 8; x < rgba->w - 8; x += 8, ++n)
        sum += row[x * 4] + row[x * 4 + 1] + row[x * 4 + 2];
    }
    SDL_FreeSurface(rgba);
    return n ? static_cast<int>(sum / (3 * n)) : -1;
  }

  // Presses start and plays the sequence to its end: the story begins.
  void beginGame() {
    ASSERT_TRUE(play([&] { return startScreen() && startScreen()->startButton(); }, 5000));
    wait(2600);
    tap(*startScreen()->startButton());
    ASSERT_TRUE(play([&] { return setting("app_init") == 1; }, 12000));
  }

  // Closes whatever set piece stands in the story's way as a player would, until done holds.
  bool playThrough(const std::function<bool()>& done, int64_t limitMs = 120000) {
    return play(
        [&] {
          if (done()) return true;
          if (auto page = overlay<Schreibmaschine>("Schreibmaschine");
              page && page->isTyped() && page->forwardButton()->alpha() >= 1) {
            tap(*page->forwardButton());
          }
          if (auto series = overlay<PictureSeries>("PictureSeries");
              series && series->scroller() && series->alpha() >= 1) {
            if (series->forwardButton()->touchable()) {
              tap(*series->forwardButton());
            } else {
              series->selectPage(series->selectedIndex() + 1);
            }
          }
          GameOverScreen* over = app->views()->gameOverScreen();
          if (over && over->isOpen() && over->closeButton()->touchable()) {
            tap(*over->closeButton());
          }
          return false;
        },
        limitMs);
  }

  void press(fw::Key key) { testsupport::press(stage(), key); }

  // The decision on offer with that text is sent.
  void decide(const std::string& text) {
    auto bottom = chat()->bottomBar();
    ASSERT_TRUE(play([&] { return bottom->candidate() != nullptr; }, 20000));
    wait(1000);
    if (bottom->decisionLabel()->text() != text) {
      // The other answer is one page on: a swipe across the decision pager.
      std::shared_ptr<DecisionList> list;
      for (const auto& entry : chat()->chatList()->entries()) {
        if (auto l = std::dynamic_pointer_cast<DecisionList>(entry)) list = l;
      }
      ASSERT_NE(list, nullptr);
      fw::Rect pager = list->pager()->getBounds(nullptr);
      const float y = pager.y + pager.height / 2;
      stage().handleTouch(1, fw::TouchPhase::Began, {500, y});
      for (float x = 480; x >= 140; x -= 20) {
        loop.advance(16);
        stage().handleTouch(1, fw::TouchPhase::Moved, {x, y});
      }
      stage().handleTouch(1, fw::TouchPhase::Ended, {140, y});
      wait(1000);
    }
    ASSERT_EQ(bottom->decisionLabel()->text(), text);
    tap(*bottom->sendButton());
  }

  static float shownAlpha(const fw::DisplayObject* object) {
    return testsupport::shownAlpha(object);
  }
  static int brightestIn(const std::string& path, fw::Rect r) {
    return testsupport::brightestIn(path, r);
  }
  std::shared_ptr<ChatMessage> message(const std::string& line) {
    return testsupport::chatMessage(chat(), line);
  }

  static constexpr int64_t STEP = 50;
  std::string story = VEDRA_SETPIECES_STORY;  // the fixture story a new game starts from
  testdb::TempDir data;
  std::shared_ptr<fw::ManualClock> clock = std::make_shared<fw::ManualClock>(1'700'000'000'000, 0);
  fw::EventLoop loop{clock};
  std::unique_ptr<fw::Display> display;
  std::shared_ptr<App> app;
  int ready = 0;
};

TEST_F(SetPiecesTest, TheStartSequencePlaysOnceAndOnlyItsEndBeginsTheStory) {
  start();
  ASSERT_TRUE(play([&] { return startScreen() && startScreen()->startButton(); }, 5000));
  auto screen = startScreen();
  EXPECT_EQ(setting("app_init"), 0);
  EXPECT_TRUE(lines().empty());
  wait(2600);  // shown after 1 s, the text and the button fade in after one more
  EXPECT_FLOAT_EQ(screen->text()->alpha(), 1);
  EXPECT_FLOAT_EQ(screen->startButton()->alpha(), 1);
  EXPECT_EQ(screen->text()->text(), "Torvia needs your help tonight.");
  shot("start_screen.png");

  tap(*screen->startButton());
  const int64_t pressed = clock->monotonicMs();
  wait(200);
  tap(*screen->startButton());  // the second press changes nothing
  EXPECT_TRUE(screen->isPressed());
  wait(1500 + 120 - 200);  // the logo's zoom, under way
  EXPECT_GT(screen->logo()->alpha(), 0);
  EXPECT_LT(screen->logo()->alpha(), 1);
  shot("start_logo_zoom.png");
  wait(600);
  EXPECT_FLOAT_EQ(screen->logo()->scaleX(), 1);
  EXPECT_FLOAT_EQ(screen->logo()->alpha(), 1);
  shot("start_logo.png");

  wait(10800 - (clock->monotonicMs() - pressed));
  EXPECT_EQ(setting("app_init"), 0);
  EXPECT_NE(chat()->startScreen(), nullptr);
  wait(200);
  EXPECT_EQ(setting("app_init"), 1);
  EXPECT_EQ(chat()->startScreen(), nullptr);
  ASSERT_TRUE(play([&] { return shows("Hello?"); }, 10000));
  EXPECT_EQ(times("Hello?"), 1);  // one story, begun once
}

TEST_F(SetPiecesTest, ClosingTheGameDuringTheStartSequenceGreetsThePlayerAgain) {
  start();
  ASSERT_TRUE(play([&] { return startScreen() && startScreen()->startButton(); }, 5000));
  wait(2600);
  tap(*startScreen()->startButton());
  wait(6000);
  stop();
  start();
  EXPECT_EQ(setting("app_init"), 0);
  EXPECT_TRUE(play([&] { return startScreen() != nullptr; }, 3000));
  EXPECT_FALSE(startScreen()->isPressed());
}

TEST_F(SetPiecesTest, EachStoryOverlayHoldsTheStoryUntilThePlayerClosesIt) {
  start();
  beginGame();
  const float H = stage().stageHeight();

  // The title page: red, centred, from 30 % of the height down, typed at its own speed.
  ASSERT_TRUE(play([&] { return overlay<Schreibmaschine>("Schreibmaschine") != nullptr; }, 30000));
  auto title = overlay<Schreibmaschine>("Schreibmaschine");
  ASSERT_EQ(title->node->id, 2410);
  const int64_t opened = clock->monotonicMs();
  const std::string text = "AFTER THREE\n\nThis story happens in real time.";
  const int64_t typed = 2000 + 500 + int64_t(text.size() - 1) * 50;  // 2.5 s, then 50 ms each
  wait(typed - 150);
  EXPECT_FALSE(title->isTyped());
  EXPECT_GT(title->typedText().size(), 20u);
  EXPECT_EQ(title->label()->color(), 0xBE0000u);
  EXPECT_EQ(title->label()->align(), fw::TextAlign::Center);
  EXPECT_FLOAT_EQ(title->label()->fontSize(), 34);
  EXPECT_NEAR(title->label()->getBounds(nullptr).y, 0.3f * H, 1);
  shot("typewriter_title_typing.png");
  wait(typed + 150 - (clock->monotonicMs() - opened));
  EXPECT_TRUE(title->isTyped());
  EXPECT_EQ(title->typedText(), text);
  EXPECT_TRUE(title->forwardButton()->touchable());
  EXPECT_LT(title->forwardButton()->alpha(), 1);  // in 0.5 s, over 0.2 s
  wait(700);
  EXPECT_FLOAT_EQ(title->forwardButton()->alpha(), 1);
  shot("typewriter_title.png");

  // Left open, the page holds the story: the next message does not come.
  wait(30000);
  EXPECT_EQ(node(2410)->status, Node::OPEN);
  EXPECT_FALSE(shows("I have Liv's notebook."));
  tap(*title->forwardButton());
  tap(*title->forwardButton());  // moves the story on once
  ASSERT_TRUE(play([&] { return shows("I have Liv's notebook."); }, 10000));
  EXPECT_EQ(overlay<Schreibmaschine>("Schreibmaschine"), nullptr);
  EXPECT_EQ(node(2410)->status, Node::FINISHED);
  EXPECT_EQ(times("I have Liv's notebook."), 1);

  // The series: the player's language, the way out only on the last page.
  ASSERT_TRUE(play([&] { return overlay<PictureSeries>("PictureSeries") != nullptr; }, 30000));
  auto series = overlay<PictureSeries>("PictureSeries");
  wait(2100);
  EXPECT_EQ(series->pictures(),
            (std::vector<std::string>{"diary_en_1", "diary_en_2", "diary_en_3"}));
  EXPECT_EQ(series->indicator()->pageCount(), 3);
  EXPECT_FALSE(series->forwardButton()->touchable());
  shot("series_page.png");
  struct Step {
    int page;
    bool forward;
  } steps[] = {{2, true}, {1, false}, {2, true}};
  for (const Step& step : steps) {
    // A tap on the indicator's symbol of that page.
    fw::Rect row = series->indicator()->getBounds(nullptr);
    const float x = row.x + row.width * (step.page + 0.5f) / 3;
    tapAt({x, row.y + row.height / 2});
    wait(400);
    EXPECT_EQ(series->selectedIndex(), step.page);
    EXPECT_FLOAT_EQ(series->scroller()->horizontalScrollPosition(),
                    step.page * stage().stageWidth());
    EXPECT_EQ(series->forwardButton()->touchable(), step.forward) << "page " << step.page;
    EXPECT_FLOAT_EQ(series->forwardButton()->alpha(), step.forward ? 1 : 0);
  }
  shot("series_last_page.png");
  wait(30000);
  EXPECT_FALSE(shows("Did you read that?"));
  auto thumbnails = [&] {
    std::vector<std::string> out;
    for (const auto& entry : chat()->chatList()->entries()) {
      if (auto t = std::dynamic_pointer_cast<ChatPictureSeries>(entry)) {
        out.push_back(t->thumbnailName());
      }
    }
    return out;
  };
  EXPECT_EQ(thumbnails(), std::vector<std::string>{"diary_en_1"});  // behind the overlay
  tap(*series->forwardButton());
  ASSERT_TRUE(play([&] { return shows("Did you read that?"); }, 10000));
  EXPECT_EQ(overlay<PictureSeries>("PictureSeries"), nullptr);
  EXPECT_EQ(app->assets().getTexture("bg03"), nullptr);  // let go with the overlay

  // A chapter page: white, from the top, left-aligned.
  ASSERT_TRUE(play([&] { return overlay<Schreibmaschine>("Schreibmaschine") != nullptr; }, 30000));
  auto page = overlay<Schreibmaschine>("Schreibmaschine");
  wait(3500);
  EXPECT_EQ(page->label()->color(), 0xFFFFFFu);
  EXPECT_EQ(page->label()->align(), fw::TextAlign::Left);
  EXPECT_FLOAT_EQ(page->label()->fontSize(), 30);
  shot("typewriter_typing.png");
  ASSERT_TRUE(play([&] { return page->isTyped(); }, 10000));
  wait(800);
  shot("typewriter_end.png");
  tap(*page->forwardButton());
}

TEST_F(SetPiecesTest, AGameOverShowsItsScreenAndClosedGoesOnWithTheNextNode) {
  start();
  beginGame();
  ASSERT_TRUE(playThrough(
      [&] { return app->views()->gameOverScreen() && app->views()->gameOverScreen()->isOpen(); }));
  GameOverScreen* over = app->views()->gameOverScreen();
  const NodePtr lost = nodeOfType(Node::GAMEOVER, 1);
  ASSERT_NE(lost, nullptr);
  EXPECT_EQ(app->nodesModel()->currentNodes().front(), lost);
  ASSERT_TRUE(play([&] { return over->background() != nullptr; }, 2000));
  wait(4200);
  EXPECT_FLOAT_EQ(over->promoTile()->alpha(), 0);  // not before 4.3 s
  EXPECT_FALSE(over->closeButton()->touchable());
  // A second game over while it is open restarts nothing.
  app->showGameOverScreen(lost);
  EXPECT_EQ(app->views()->gameOverScreen(), over);
  wait(1000);
  EXPECT_FLOAT_EQ(over->promoTile()->alpha(), 1);
  EXPECT_FLOAT_EQ(over->suggestion()->alpha(), 1);
  EXPECT_FLOAT_EQ(over->closeButton()->alpha(), 1);
  shot("game_over.png");

  // It holds the story until it is closed.
  wait(20000);
  EXPECT_FALSE(shows("You came back."));
  tap(*over->promoTile());  // the other game's store page; the screen stays
  EXPECT_TRUE(over->isOpen());
  tap(*over->closeButton());
  wait(400);
  EXPECT_FALSE(over->visible());
  ASSERT_TRUE(play([&] { return shows("You came back."); }, 10000));
  EXPECT_EQ(lost->status, Node::FINISHED);
}

TEST_F(SetPiecesTest,
       AtTheLargestTextSizeTheStartAndGameOverScreensGrowTheirTextAndKeepItOnScreen) {
  start();
  ASSERT_TRUE(play([&] { return startScreen() && startScreen()->startButton(); }, 5000));
  wait(2600);
  const float sy = static_cast<float>(Config::getInstance().stageScaleY);
  const float height = stage().stageHeight();
  auto screen = startScreen();
  EXPECT_NEAR(screen->text()->fontSize(), VedraStart::TEXT_SIZE * sy, 0.01);
  // Changed while the start screen shows (the menu opens over it): its text follows at once.
  app->playerOptions()->set(PlayerOptionsModel::TEXT_SIZE, 150);
  EXPECT_NEAR(screen->text()->fontSize(), VedraStart::TEXT_SIZE * 1.5f * sy, 0.01);
  EXPECT_LE(screen->text()->getBounds(nullptr).bottom(),
            screen->startButton()->getBounds(nullptr).y);
  shot("start_screen_150.png");

  // A game-over screen made at one size and shown again after a change is made again.
  app->playerOptions()->set(PlayerOptionsModel::TEXT_SIZE, 100);
  tap(*screen->startButton());
  ASSERT_TRUE(play([&] { return setting("app_init") == 1; }, 12000));
  ASSERT_TRUE(playThrough(
      [&] { return app->views()->gameOverScreen() && app->views()->gameOverScreen()->isOpen(); }));
  GameOverScreen* over = app->views()->gameOverScreen();
  wait(5500);
  EXPECT_NEAR(over->suggestion()->fontSize(), 30 * sy, 0.01);
  tap(*over->closeButton());
  wait(400);
  ASSERT_FALSE(over->visible());
  app->playerOptions()->set(PlayerOptionsModel::TEXT_SIZE, 150);
  app->showGameOverScreen(nodeOfType(Node::GAMEOVER, 1));
  wait(5500);
  EXPECT_NEAR(over->suggestion()->fontSize(), 30 * 1.5f * sy, 0.01);
  EXPECT_LE(over->suggestion()->getBounds(nullptr).bottom(),
            over->promoTile()->getBounds(nullptr).y);
  EXPECT_LE(over->promoTile()->getBounds(nullptr).bottom(), height);
  EXPECT_FLOAT_EQ(over->promoTile()->alpha(), 1);
  EXPECT_TRUE(over->closeButton()->touchable());
  // The way on too, below the tile and whole on the screen.
  EXPECT_GE(over->closeButton()->getBounds(nullptr).y,
            over->promoTile()->getBounds(nullptr).bottom());
  EXPECT_LE(over->closeButton()->getBounds(nullptr).bottom(), height);
  EXPECT_GE(over->ratePanel()->getBounds(nullptr).y, over->what()->getBounds(nullptr).bottom());
  shot("game_over_150.png");
}

TEST_F(SetPiecesTest, AChapter29GameOverRewindsTo2429AndTheReplayPaysTheAchievementOnce) {
  start();
  beginGame();
  const std::string retry = "Once more from the start.";
  ASSERT_TRUE(playThrough([&] { return shows(retry); }));
  decide("Stay where you are.");
  ASSERT_TRUE(playThrough([&] {
    return app->views()->gameOverScreen29() && app->views()->gameOverScreen29()->isOpen();
  }));
  EXPECT_EQ(setting("vedra_points"), 15);
  GameOverScreen29* over = app->views()->gameOverScreen29();
  wait(2400);  // the overlay fades in after 1.5 s over 0.8 s
  EXPECT_FLOAT_EQ(over->overlay()->alpha(), 1);
  shot("game_over_29.png");
  const int64_t firstDated = node(2429)->date_start;

  tap(*over->tapTarget());
  wait(400);
  EXPECT_FALSE(over->visible());
  // The chapter plays again from 2429: dated anew, written anew, and the choice waits again.
  ASSERT_TRUE(play([&] { return times(retry) == 2; }, 20000));
  EXPECT_GT(node(2429)->date_start, firstDated);
  decide("Stay where you are.");
  ASSERT_TRUE(play([&] { return over->isOpen(); }, 20000));
  EXPECT_EQ(app->views()->gameOverScreen29(), over);  // the same screen again
  EXPECT_EQ(setting("vedra_points"), 15);             // paid once
  EXPECT_EQ(app->achievementsModel()->getUnlockedAchievements().size(), 1u);
}

TEST_F(SetPiecesTest, TheEndOfTheStoryShowsTheEndScreenUnderTheHeader) {
  start();
  beginGame();
  ASSERT_TRUE(playThrough([&] { return shows("Once more from the start."); }));
  decide("Run!");

  // The fading line: it darkens everything, and only its end moves the story on.
  ASSERT_TRUE(play([&] { return overlay<FadeText>("FadeText") != nullptr; }, 20000));
  auto fade = overlay<FadeText>("FadeText");
  wait(3600);  // the backdrop in 1 s; the line from 1.5 s over 2 s
  EXPECT_EQ(fade->text()->text(), "Daybreak");
  EXPECT_FLOAT_EQ(fade->text()->alpha(), 1);
  EXPECT_FLOAT_EQ(chat()->alpha(), 0);
  EXPECT_FLOAT_EQ(app->views()->header()->alpha(), 0);
  shot("fade_text.png");
  wait(4700);  // shown 3.5 s, out over 1.5 s
  EXPECT_EQ(overlay<EndScreen>("EndScreen"), nullptr);
  ASSERT_TRUE(play([&] { return overlay<EndScreen>("EndScreen") != nullptr; }, 2000));
  EXPECT_FLOAT_EQ(fade->backdrop()->alpha(), 1);  // stays until the layers are made anew
  auto end = overlay<EndScreen>("EndScreen");
  EXPECT_TRUE(end->fades());
  EXPECT_FALSE(end->lost());
  EXPECT_FALSE(end->picture()->touchable());  // the chat and the header stay usable
  fw::Sprite& middle = layer("middleLayer");
  EXPECT_GT(middle.getChildIndex(app->views()->header()), middle.getChildIndex(end.get()));
  EXPECT_GT(middle.getChildIndex(end.get()), middle.getChildIndex(fade.get()));  // not hidden
  wait(1000);
  EXPECT_GT(end->alpha(), 0.3);
  EXPECT_LT(end->alpha(), 0.7);
  wait(1200);
  EXPECT_FLOAT_EQ(end->alpha(), 1);
  EXPECT_GT(brightness(shot("end_screen.png")), 40);  // the dawn, not the dark of the line
  // "The End", and the way on: the menu.
  wait(1200);
  EXPECT_EQ(end->title()->text(), "The End");
  EXPECT_EQ(end->line(), nullptr);
  EXPECT_FLOAT_EQ(end->menuButton()->alpha(), 1);
  shot("end_screen_titled.png");
  tap(*end->menuButton());
  wait(1000);
  EXPECT_TRUE(app->views()->mainMenu()->isOpen());
}

TEST_F(SetPiecesTest, EnterStartsTheStoryAndEscapeClosesItsOverlaysBeforeTheMenuOrChatSeeThem) {
  start();
  auto menuOpen = [&] { return app->views()->mainMenu()->isOpen(); };
  // The start screen: Enter presses start once the button shows.
  ASSERT_TRUE(play([&] { return startScreen() && startScreen()->startButton(); }, 5000));
  wait(2600);
  press(fw::Key::Enter);
  EXPECT_TRUE(startScreen()->isPressed());
  ASSERT_TRUE(play([&] { return setting("app_init") == 1; }, 12000));

  // The title page: Enter waits for the forward button, Escape closes it halfway typed.
  ASSERT_TRUE(play([&] { return overlay<Schreibmaschine>("Schreibmaschine") != nullptr; }, 30000));
  auto title = overlay<Schreibmaschine>("Schreibmaschine");
  wait(2600);
  press(fw::Key::Enter);
  wait(1000);
  EXPECT_EQ(overlay<Schreibmaschine>("Schreibmaschine"), title);
  EXPECT_FALSE(title->isTyped());
  press(fw::Key::Escape);
  wait(1000);
  press(fw::Key::Escape);  // the page on its way out still takes every key
  ASSERT_TRUE(play([&] { return shows("I have Liv's notebook."); }, 10000));
  EXPECT_FALSE(menuOpen());
  EXPECT_EQ(times("I have Liv's notebook."), 1);

  // The series: Right and Left turn its pages, Enter works only where the forward button shows.
  ASSERT_TRUE(play([&] { return overlay<PictureSeries>("PictureSeries") != nullptr; }, 30000));
  auto series = overlay<PictureSeries>("PictureSeries");
  wait(2100);
  struct Step {
    fw::Key key;
    int page;
  } steps[] = {{fw::Key::Right, 1}, {fw::Key::Enter, 1}, {fw::Key::Right, 2},
               {fw::Key::Right, 2}, {fw::Key::Left, 1},  {fw::Key::Right, 2}};
  for (const Step& step : steps) {
    press(step.key);
    wait(400);
    EXPECT_EQ(series->selectedIndex(), step.page);
    EXPECT_EQ(overlay<PictureSeries>("PictureSeries"), series) << "closed early";
  }
  EXPECT_FALSE(menuOpen());
  press(fw::Key::Enter);
  ASSERT_TRUE(play([&] { return shows("Did you read that?"); }, 10000));

  // The chapter page, typed to its end: Enter presses forward.
  ASSERT_TRUE(play([&] { return overlay<Schreibmaschine>("Schreibmaschine") != nullptr; }, 30000));
  auto page = overlay<Schreibmaschine>("Schreibmaschine");
  ASSERT_TRUE(play([&] { return page->isTyped(); }, 10000));
  wait(800);
  press(fw::Key::Enter);
  wait(2100);
  EXPECT_EQ(overlay<Schreibmaschine>("Schreibmaschine"), nullptr);

  // The game over takes Escape only once its close button shows.
  ASSERT_TRUE(play([&] { return app->views()->gameOverScreen() != nullptr; }, 30000));
  GameOverScreen* over = app->views()->gameOverScreen();
  ASSERT_TRUE(play([&] { return over->isOpen(); }, 2000));
  press(fw::Key::Escape);
  wait(1000);
  EXPECT_TRUE(over->isOpen());
  EXPECT_FALSE(menuOpen());
  wait(3500);
  press(fw::Key::Escape);
  ASSERT_TRUE(play([&] { return shows("You came back."); }, 10000));
  EXPECT_FALSE(over->visible());

  // The last night's game over: Enter lives the night again.
  ASSERT_TRUE(playThrough([&] { return shows("Once more from the start."); }));
  decide("Stay where you are.");
  ASSERT_TRUE(play(
      [&] {
        return app->views()->gameOverScreen29() && app->views()->gameOverScreen29()->isOpen();
      },
      30000));
  wait(500);
  press(fw::Key::Enter);
  ASSERT_TRUE(play([&] { return times("Once more from the start.") == 2; }, 20000));
  EXPECT_FALSE(menuOpen());

  // The fading line: Escape lets it go at once and the story reaches its end.
  decide("Run!");
  ASSERT_TRUE(play([&] { return overlay<FadeText>("FadeText") != nullptr; }, 20000));
  auto fade = overlay<FadeText>("FadeText");
  wait(1000);
  press(fw::Key::Escape);
  EXPECT_FALSE(fade->isRunning());
  EXPECT_FLOAT_EQ(fade->text()->alpha(), 0);
  EXPECT_FLOAT_EQ(chat()->alpha(), 0);
  ASSERT_TRUE(play([&] { return overlay<EndScreen>("EndScreen") != nullptr; }, 2000));
  EXPECT_FALSE(menuOpen());

  // A full-screen picture over the end screen goes back on Escape; the next Escape is the menu's.
  app->showFullscreenPicture({{"filename", "pic_lake"}}, -1, -1, 100, 80);
  wait(600);
  press(fw::Key::Escape);
  wait(600);
  EXPECT_EQ(overlay<PictureShow>("PictureShow", "topLayer"), nullptr);
  EXPECT_FALSE(menuOpen());
  press(fw::Key::Escape);
  wait(500);
  EXPECT_TRUE(menuOpen());
}

TEST_F(SetPiecesTest, AFullScreenPictureFliesOutTurnsWidePicturesAndGoesBackOnATap) {
  start();
  const float W = stage().stageWidth(), H = stage().stageHeight();
  struct Case {
    const char* filename;
    const char* scaleType;
    float fromX, fromY;
    float width, height, rotation;  // where it lands
    const char* screenshot;
  } cases[] = {
      {"vedraprofil", "vertical", -1, -1, W, H, 0, "picture_portrait.png"},
      {"pic_lake", "", 200, 400, H, H * 640 / 1136, -1.57f, "picture_landscape.png"},
      {"pic_car_lights", "vertical", 200, 400, W, W * 640 / 1136, 0, "picture_upright.png"},
  };
  // The English variant where the player reads English and one exists; the forest otherwise.
  EXPECT_EQ(PictureShow::textureName(app->assets(), "pic_note", "en"), "pic_note_en");
  EXPECT_EQ(PictureShow::textureName(app->assets(), "pic_note", "de"), "pic_note");
  EXPECT_EQ(PictureShow::textureName(app->assets(), "pic_lake", "en"), "pic_lake");
  EXPECT_EQ(PictureShow::textureName(app->assets(), "no_such_picture", "en"), "wald");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filename);
    app->showFullscreenPicture({{"filename", c.filename}, {"scale_type", c.scaleType}}, c.fromX,
                               c.fromY, 100, 80);
    auto show = overlay<PictureShow>("PictureShow", "topLayer");
    ASSERT_NE(show, nullptr);
    EXPECT_EQ(show->shownName(), c.filename);
    wait(500);
    fw::Image& picture = *show->picture();
    EXPECT_NEAR(picture.scaleX() * picture.naturalWidth(), c.width, 1);
    EXPECT_NEAR(picture.scaleY() * picture.naturalHeight(), c.height, 1);
    EXPECT_FLOAT_EQ(picture.rotation(), c.rotation);
    EXPECT_FLOAT_EQ(picture.x(), W / 2);
    EXPECT_FLOAT_EQ(show->dimmer()->alpha(), PictureShow::DIM_ALPHA);
    shot(c.screenshot);
    tapAt({W / 2, H / 2});
    wait(150);
    if (c.fromX != -1) {
      EXPECT_LT(picture.x(), W / 2);  // on its way back to the thumbnail
    }
    wait(400);
    EXPECT_EQ(overlay<PictureShow>("PictureShow", "topLayer"), nullptr);
  }
}

TEST_F(SetPiecesTest, ATypewriterPageFollowsItsTextDownUnlessThePlayerHoldsIt) {
  start();
  // A text longer than the screen (an identifier without a text shows as it stands).
  std::string text;
  for (int line = 1; line <= 60; ++line) text += "Line " + std::to_string(line) + "\n";
  auto node = std::make_shared<Node>();
  node->id = 9001;
  node->type = Node::SCHREIBMASCHINE;
  node->nodePayload = {{"text_id", text}, {"text_speed", 0.03}};
  auto page = std::make_shared<Schreibmaschine>(*app, node);
  app->addOverlay(page);
  ASSERT_TRUE(play([&] { return page->scroller() != nullptr; }, 3000));
  fw::ScrollContainer& scroller = *page->scroller();
  ASSERT_TRUE(play([&] { return scroller.maxVerticalScrollPosition() > 100; }, 20000));
  wait(300);
  // Following the newest line (a scroll of 0.2 s chases each character).
  EXPECT_LT(scroller.maxVerticalScrollPosition() - scroller.verticalScrollPosition(), 40);
  EXPECT_FALSE(page->isTyped());

  // A finger on the page: it stays where the player holds it while the text runs on.
  const float x = stage().stageWidth() / 2;
  stage().handleTouch(1, fw::TouchPhase::Began, {x, 500});
  for (float y = 500; y <= 700; y += 20) {
    loop.advance(16);
    stage().handleTouch(1, fw::TouchPhase::Moved, {x, y});
  }
  const float held = scroller.verticalScrollPosition();
  const size_t typed = page->typedText().size();
  wait(500);
  EXPECT_GT(page->typedText().size(), typed);
  EXPECT_NEAR(scroller.verticalScrollPosition(), held, 1);
  stage().handleTouch(1, fw::TouchPhase::Ended, {x, 700});
  EXPECT_FALSE(page->isTyped());  // let go while it types on: it follows again
  ASSERT_TRUE(play([&] { return page->isTyped(); }, 10000));
  wait(800);
  EXPECT_NEAR(scroller.verticalScrollPosition(), scroller.maxVerticalScrollPosition(), 1);
}

TEST(PictureShow, TheTargetSizeFollowsThePicturesShapeAndTheStage) {
  const float W = 640, H = 1136;
  struct Case {
    float w, h;
    const char* scaleType;
    float width, height, rotation;
  } cases[] = {
      {640, 1136, "", 640, 1136, 0},             // a portrait fills the stage
      {320, 400, "", 640, 867.2f, 0},            // too wide at full height: squeezed, not scaled
      {1136, 640, "", 1136, 640, -1.57f},        // wide: a quarter turn, along the height
      {1136, 640, "vertical", 640, 360.56f, 0},  // upright at full width
      {1000, 900, "", 753.6f, 640, -1.57f},      // turned, and too high for the stage's width
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " " << c.scaleType);
    PictureShow::Target t = PictureShow::targetFor(c.w, c.h, W, H, c.scaleType);
    EXPECT_NEAR(t.width, c.width, 0.1);
    EXPECT_NEAR(t.height, c.height, 0.1);
    EXPECT_FLOAT_EQ(t.rotation, c.rotation);
  }
}

// Both hand-overs below happened only at the pace a player plays: at 100x the chat's own fades
// were over before the next node arrived. The clock moves in 50 ms steps here, as it does for a
// player, and the checks look at what is on the screen.

TEST_F(SetPiecesTest, AfterTheSwitchToLivsPhoneHerMessagesShowAtTheRealPace) {
  story = VEDRA_PACE_STORY;
  start();
  beginGame();
  ASSERT_TRUE(playThrough([&] { return shows("My battery's almost dead."); }));
  // The fade out, the fading line, the reload in the other look, the fade in, the title page.
  ASSERT_TRUE(playThrough([&] { return app->activeChatType()->atlas == "chat_burner"; }));
  ASSERT_TRUE(playThrough([&] { return shows("It's me, on Liv's phone."); }));
  wait(1500);  // the bubble's own way in
  auto bubble = message("It's me, on Liv's phone.");
  ASSERT_NE(bubble, nullptr);
  EXPECT_FLOAT_EQ(shownAlpha(chat()->chatList().get()), 1);
  EXPECT_FLOAT_EQ(shownAlpha(bubble.get()), 1);
  const std::string path = shot("pace_livs_phone.png");
  EXPECT_GT(brightestIn(path, bubble->textField()->getBounds(nullptr)), 180);
  // Her decisions are offered in the bar, readable too.
  auto bottom = chat()->bottomBar();
  ASSERT_TRUE(play([&] { return bottom->candidate() != nullptr; }, 20000));
  wait(1000);
  EXPECT_FLOAT_EQ(shownAlpha(bottom->decisionLabel().get()), 1);
}

TEST_F(SetPiecesTest, AStoryThatGoesOnAfterAnEndingsFadingLineShowsTheChatAgain) {
  story = VEDRA_PACE_STORY;
  start();
  beginGame();
  ASSERT_TRUE(playThrough([&] { return shows("It's me, on Liv's phone."); }, 240000));
  decide("I'll wait.");
  ASSERT_TRUE(playThrough([&] { return overlay<FadeText>("FadeText") != nullptr; }));
  auto line = overlay<FadeText>("FadeText");
  ASSERT_TRUE(play([&] { return !line->isRunning(); }, 20000));
  // Past the ending: Torvia is offline for a minute, and the player sees her chat meanwhile.
  const NodePtr offline = nodeOfType(Node::DELAY);
  ASSERT_TRUE(play([&] { return offline->status == Node::WAITING; }, 10000));
  wait(1500);
  press(fw::Key::Escape);  // the first long wait offers its skip by itself: not now
  wait(500);
  EXPECT_TRUE(overlay<FadeText>("FadeText") == nullptr) << "the line's backdrop is still up";
  Header* header = app->views()->header();
  EXPECT_FLOAT_EQ(shownAlpha(header), 1);
  EXPECT_FLOAT_EQ(shownAlpha(chat()), 1);
  EXPECT_FLOAT_EQ(shownAlpha(chat()->bottomBar().get()), 1);
  std::string path = shot("pace_after_ending_wait.png");
  EXPECT_GT(brightestIn(path, header->getBounds(nullptr)), 180);
  EXPECT_TRUE(message("Good.") != nullptr);
  EXPECT_GT(brightestIn(path, message("Good.")->textField()->getBounds(nullptr)), 180);

  ASSERT_TRUE(playThrough([&] { return shows("Are you awake?"); }, 120000));
  wait(1500);
  path = shot("pace_after_ending_chat.png");
  EXPECT_GT(brightestIn(path, message("Are you awake?")->textField()->getBounds(nullptr)), 180);
  // The menu is there over it: Escape opens it.
  press(fw::Key::Escape);
  wait(1000);
  EXPECT_TRUE(app->views()->mainMenu()->isOpen());
}

TEST_F(SetPiecesTest, AGameOverSaysWhatHappenedAndItsEndIsLostWithTheMenuInReach) {
  story = VEDRA_PACE_STORY;
  struct Case {
    const char* language;
    const char* answer;
    const char* headline;
    const char* what;
    const char* way;
    const char* end;
    const char* line;
  } cases[] = {
      {"en", "Go on.", "Torvia is lost.", "This night ends without her.", "Continue", "The End",
       "Torvia did not make it through the night."},
      {"de", "Weiter.", "Torvia ist verloren.", "Diese Nacht endet ohne sie.", "Weiter", "Ende",
       "Torvia hat die Nacht nicht überstanden."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    stop();
    fs::remove_all(data.file("storage"));
    start(c.language);
    beginGame();
    ASSERT_TRUE(playThrough(
        [&] {
          return message(c.language == std::string("de") ? "Ich bin's, auf Livs Handy."
                                                         : "It's me, on Liv's phone.") != nullptr;
        },
        240000));
    decide(c.answer);
    ASSERT_TRUE(playThrough([&] {
      return app->views()->gameOverScreen() && app->views()->gameOverScreen()->isOpen();
    }));
    GameOverScreen* over = app->views()->gameOverScreen();
    ASSERT_TRUE(play([&] { return over->background() != nullptr; }, 2000));
    // What happened shows at once; the one way on is named and on the screen.
    EXPECT_EQ(over->headline()->text(), c.headline);
    EXPECT_EQ(over->what()->text(), c.what);
    wait(5500);
    EXPECT_EQ(over->closeButton()->label(), c.way);
    EXPECT_TRUE(over->closeButton()->touchable());
    const fw::Rect button = over->closeButton()->getBounds(nullptr);
    EXPECT_LE(button.bottom(), stage().stageHeight());
    EXPECT_GE(button.y, over->promoTile()->getBounds(nullptr).bottom());
    shot(std::string("pace_game_over_") + c.language + ".png");

    tap(*over->closeButton());
    ASSERT_TRUE(play([&] { return overlay<EndScreen>("EndScreen") != nullptr; }, 10000));
    auto end = overlay<EndScreen>("EndScreen");
    wait(3500);
    EXPECT_TRUE(end->lost());
    EXPECT_EQ(end->title()->text(), c.end);
    ASSERT_NE(end->line(), nullptr);
    EXPECT_EQ(end->line()->text(), c.line);
    EXPECT_EQ(app->settingsModel()->getSettingText("vedra_status"), "offline");
    shot(std::string("pace_end_lost_") + c.language + ".png");
    // On Liv's phone too, the menu is in reach: its button in the header, the end's, Escape.
    EXPECT_TRUE(app->views()->header()->menuButton->visible());
    tap(*end->menuButton());
    wait(1000);
    EXPECT_TRUE(app->views()->mainMenu()->isOpen());
    press(fw::Key::Escape);
    wait(1000);
    EXPECT_FALSE(app->views()->mainMenu()->isOpen());
    press(fw::Key::Escape);
    wait(1000);
    EXPECT_TRUE(app->views()->mainMenu()->isOpen());
    shot(std::string("pace_end_lost_menu_") + c.language + ".png");
  }
}

}  // namespace
}  // namespace vedra
