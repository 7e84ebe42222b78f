/*
 * Creates the app's screens, holds them and stacks them on three layers: the chat at the bottom,
 * the header, menu and overlays in the middle, the popup and full-screen pictures on top. Keys
 * travel the same stack from above until a view takes them. The story's set pieces are given
 * callbacks, and running those is what moves the story on once the player has finished with a
 * screen. Views come and go with the game, so nearly every method checks whether its view exists,
 * and callbacks that outlive a screen hold it weakly.
 */
#include "view/GameViews.h"

#include <vector>

#include "App.h"
#include "control/ChatController.h"
#include "control/IPlayObserver.h"
#include "framework/animation/Juggler.h"
#include "framework/animation/Tween.h"
#include "framework/core/Memory.h"
#include "model/NodesModel.h"
#include "model/SettingsModel.h"
#include "utils/AssetManager.h"
#include "view/Chat.h"
#include "view/DefaultView.h"
#include "view/components/CurrencyShop.h"
#include "view/components/EndScreen.h"
#include "view/components/GameOverScreen.h"
#include "view/components/GameOverScreen29.h"
#include "view/components/PictureSeries.h"
#include "view/components/PictureShow.h"
#include "view/components/Popup.h"
#include "view/components/RatePopup.h"
#include "view/components/Schreibmaschine.h"
#include "view/components/VedraStart.h"
#include "view/components/chat/entries/FadeText.h"
#include "view/components/header/Header.h"
#include "view/components/header/MainMenu.h"

namespace vedra {

// The layers belong to the caller and must outlive this object, because the destructor still takes
// the views off them.
GameViews::GameViews(App& app, fw::Sprite& bottom, fw::Sprite& middle, fw::Sprite& top)
    : app_(app), bottom_(bottom), middle_(middle), top_(top) {}

GameViews::~GameViews() {
  dropGameViews();
}

// Must run before showChat: children are stacked in the order they are added, and the default
// picture has to lie beneath the chat. The menu is only created here; placeMainMenu puts it on its
// layer when it is first needed.
void GameViews::buildDefaultViewAndHeader() {
  defaultView_ = bottom_.addChild(std::make_shared<DefaultView>(app_));
  header_ = middle_.addChild(std::make_shared<Header>(app_));
  mainMenu_ = std::make_shared<MainMenu>(app_);
}

void GameViews::placeMainMenu() {
  if (!mainMenu_ || mainMenu_->parent()) return;
  // Right above the header, under the overlays that may have come meanwhile.
  middle_.addChildAt(mainMenu_, middle_.getChildIndex(header_.get()) + 1);
}

std::shared_ptr<IChatView> GameViews::chatView() const {
  return chat_;
}

void GameViews::buildPopup() {
  popup_ = top_.addChild(std::make_shared<Popup>(app_));
}

// Takes the former chat off the layer before adding the new one, so two conversations are never
// stacked.
void GameViews::showChat() {
  if (chat_) bottom_.removeChild(chat_);
  chat_ = bottom_.addChild(std::make_shared<Chat>(app_));
}

// Also serves the destructor. Each view is offered to all three layers, so nothing has to record
// which one holds it. The pointers are cleared only afterwards, since the loop reads them; from
// then on the null checks elsewhere treat the views as absent.
void GameViews::dropGameViews() {
  for (auto* layer : {&bottom_, &middle_, &top_}) {
    for (const std::shared_ptr<fw::DisplayObject>& view :
         {std::static_pointer_cast<fw::DisplayObject>(defaultView_),
          std::static_pointer_cast<fw::DisplayObject>(header_),
          std::static_pointer_cast<fw::DisplayObject>(mainMenu_),
          std::static_pointer_cast<fw::DisplayObject>(popup_),
          std::static_pointer_cast<fw::DisplayObject>(currencyShop_),
          std::static_pointer_cast<fw::DisplayObject>(chat_),
          std::static_pointer_cast<fw::DisplayObject>(gameOver_),
          std::static_pointer_cast<fw::DisplayObject>(gameOver29_)}) {
      if (view) layer->removeChild(view);
    }
  }
  defaultView_.reset();
  header_.reset();
  mainMenu_.reset();
  popup_.reset();
  currencyShop_.reset();
  chat_.reset();
  gameOver_.reset();
  gameOver29_.reset();
  gameOverNode_.reset();
}

// Without a popup nothing is shown and the callback does not run, so no answer arrives.
void GameViews::showPopup(const std::string& text, const std::string& title,
                          const std::string& mode, std::function<void(bool)> callback) {
  if (popup_) popup_->show(text, title, mode, std::move(callback));
}

// The chat eases to the value and stores it itself. Without a chat the value goes straight into
// the settings, so the choice is kept although there is nothing to dim.
void GameViews::setBgBrightness(float brightness) {
  if (chat_) {
    chat_->setBgBrightness(brightness);
  } else if (app_.settingsModel()) {
    app_.settingsModel()->setSetting("bg_brightness", brightness);
  }
}

float GameViews::headerAlpha() const {
  return header_ ? header_->alpha() : 1;
}

// Created on first use and then reused, hidden or not, until dropGameViews releases it. The
// returned reference must not be kept beyond that.
CurrencyShop& GameViews::ensureCurrencyShop() {
  if (!currencyShop_) {
    currencyShop_ = std::make_shared<CurrencyShop>(app_);
    app_.addOverlay(currencyShop_);
  }
  return *currencyShop_;
}

void GameViews::toggleCurrencyShop() {
  CurrencyShop& shop = ensureCurrencyShop();
  if (shop.isOpen()) {
    shop.hide();
  } else {
    shop.show();
  }
}

void GameViews::showCurrencyShop() {
  CurrencyShop& shop = ensureCurrencyShop();
  if (!shop.isOpen()) shop.show();
}

// Only makes the shop invisible. It stays on its layer for the next use, and overlayKey passes
// over it meanwhile.
void GameViews::removeCurrencyShop() {
  if (currencyShop_) currencyShop_->setVisible(false);
}

// True means the key was used up. The order of the checks mirrors what lies above what: popup,
// overlays, open menu, Escape or Back to open the menu, start screen, chat. Moving a check changes
// which screen reacts when several are up.
bool GameViews::routeKey(fw::KeyEvent& event) {
  if (event.type != fw::KeyEvent::KEY_DOWN) return false;
  // Repeats are left out here, so holding the key down does not confirm one popup after another or
  // flip the menu back and forth.
  const bool enter = event.key == fw::Key::Enter && !event.repeat;
  const bool escape = (event.key == fw::Key::Escape || event.key == fw::Key::Back) && !event.repeat;
  // What lies on top takes every key: nothing beneath it reacts while it is up.
  if (popup_ && popup_->isOpen()) {
    if (enter) popup_->pressMain();
    if (escape) popup_->hide(false);
    return true;
  }
  if (overlayKey(event)) return true;
  if (mainMenu_ && mainMenu_->isOpen()) {
    if (escape) mainMenu_->toggle();
    return true;
  }
  if (escape && mainMenu_) {
    // The menu may not be on any layer yet, so it is placed before it opens.
    placeMainMenu();
    mainMenu_->toggle();
    return true;
  }
  if (!chat_) return false;
  // The start screen lies inside the chat, over the conversation it begins.
  if (auto* start = dynamic_cast<MainView*>(chat_->startScreen().get());
      start && start->handleOverlayKey(event)) {
    return true;
  }
  return chat_->handleKey(event);
}

bool GameViews::overlayKey(const fw::KeyEvent& event) {
  // The full-screen picture above the popup's layer, then the middle layer from its top down;
  // the header and the menu there have their own turn after the overlays.
  for (fw::Sprite* layer : {&top_, &middle_}) {
    const auto children = layer->children();
    // A copy, because a handler may close its overlay and change the layer's children during the
    // loop. The shared pointers also keep each view alive until the loop ends.
    const std::vector<std::shared_ptr<fw::DisplayObject>> stacked(children.begin(), children.end());
    for (auto it = stacked.rbegin(); it != stacked.rend(); ++it) {
      const fw::DisplayObject* object = it->get();
      if (object == popup_.get() || object == header_.get() || object == mainMenu_.get()) continue;
      auto* view = dynamic_cast<MainView*>(it->get());
      if (view && view->visible() && view->handleOverlayKey(event)) return true;
    }
  }
  return false;
}

// --- the story's set pieces ------------------------------------------------------------------

std::string GameViews::language() const {
  return app_.settingsModel() ? app_.settingsModel()->getSettingText("language") : "";
}

// The screen is handed back to the caller to place. The delayed text and the observer hold it
// weakly, so neither keeps a dismissed screen alive.
std::shared_ptr<fw::DisplayObject> GameViews::makeStartScreen(std::function<void()> started) {
  VedraStart::Hooks hooks;
  hooks.soundActive = [this] { return app_.isSoundActive(); };
  hooks.finished = [this, started = std::move(started)] {
    // A game torn down meanwhile (reload, chat type) starts nothing.
    ChatController* controller = app_.chatController();
    if (!controller || controller->gameStopped()) return;
    // Stored before started runs, so whatever that sets off already finds the first start marked
    // as done.
    if (SettingsModel* settings = app_.settingsModel()) settings->setSetting("app_init", 1);
    if (started) started();
  };
  auto screen = std::make_shared<VedraStart>(app_, std::move(hooks));
  std::weak_ptr<VedraStart> weak = screen;
  app_.juggler().delayCall(
      [weak] {
        if (auto shown = weak.lock()) shown->showText();
      },
      VedraStart::TEXT_DELAY);
  if (IPlayObserver* observer = app_.playObserver()) {
    observer->screenOpened("start screen", [weak] {
      if (auto shown = weak.lock()) shown->pressStart();
    });
  }
  return screen;
}

// The node must not be null. A node of any other kind counts as closed at once, so the story does
// not wait for an overlay that never appears.
void GameViews::showStoryOverlay(const NodePtr& node, std::function<void()> closed) {
  std::shared_ptr<MainView> overlay;
  const char* event = nullptr;
  if (node->is(Node::PICTURESERIES)) {
    overlay = std::make_shared<PictureSeries>(app_, node, language());
    event = PictureSeries::EVENT_SERIESCLOSED;
  } else if (node->is(Node::SCHREIBMASCHINE)) {
    overlay = std::make_shared<Schreibmaschine>(app_, node);
    event = Schreibmaschine::EVENT_SCHREIBMASCHINECLOSED;
  } else {
    if (closed) closed();
    return;
  }
  // The overlay owns its listener; a strong pointer captured there would keep the overlay alive
  // for good.
  std::weak_ptr<MainView> weak = overlay;
  overlay->addEventListener(event, [this, weak, event, closed = std::move(closed)](fw::Event&) {
    auto shown = weak.lock();
    if (!shown) return;
    shown->removeEventListeners(event);
    // The overlay goes before closed runs, so a next step that opens another overlay does not find
    // this one still on the layer.
    app_.removeOverlay(shown);
    if (closed) closed();
    // Its pictures are gone once the overlay is: their pages go back to the system.
    app_.loop().post([] { fw::memory::giveBack(); });
  });
  app_.addOverlay(overlay);
  if (IPlayObserver* observer = app_.playObserver()) {
    // The player reads the page to its end, or pages through the series, and presses forward.
    observer->overlayOpened(node, [weak] {
      auto shown = weak.lock();
      if (auto page = std::dynamic_pointer_cast<Schreibmaschine>(shown)) page->forwardWhenTyped();
      if (auto series = std::dynamic_pointer_cast<PictureSeries>(shown)) series->pageToTheEnd();
    });
  }
}

void GameViews::showGameOverScreen(const NodePtr& node) {
  if (node && node->chapter_id == GameOverScreen29::CHAPTER) {
    // A screen still on the middle layer is reused; one that has left it is replaced. The language
    // is fixed when the screen is made.
    if (!gameOver29_ || gameOver29_->parent() != &middle_) {
      const bool german = language() == "de";
      gameOver29_ = std::make_shared<GameOverScreen29>(app_, german, [this] {
        if (IPlayObserver* observer = app_.playObserver()) {
          observer->line("restart", "chapter 29 starts again");
        }
        if (NodesModel* nodes = app_.nodesModel()) nodes->rewindChapter();
      });
      app_.addOverlay(gameOver29_);
    }
    // Overlays may have been added since the screen was placed, so it is raised to the last index:
    // with five children, index 4.
    middle_.setChildIndex(gameOver29_.get(), middle_.numChildren() - 1);
    gameOver29_->show();
    if (IPlayObserver* observer = app_.playObserver()) {
      std::weak_ptr<GameOverScreen29> weak = gameOver29_;
      observer->gameOverShown(node, [weak] {
        if (auto screen = weak.lock()) screen->restartWhenOffered();
      });
    }
    return;
  }
  // The screen is reused for later game overs, so its closed hook reads this member instead of
  // capturing the node of the first one.
  gameOverNode_ = node;
  if (!gameOver_ || gameOver_->parent() != &middle_) {
    GameOverScreen::Hooks hooks;
    hooks.gotoVedra = [this] { app_.gotoVedra(); };
    hooks.makeRatePanel = [this] { return std::make_shared<RatePopup>(app_); };
    hooks.showRatePanel = [](MainView& panel) { static_cast<RatePopup&>(panel).show(); };
    hooks.closed = [this] {
      // The story goes on after the game over; the story writes a way on for each one.
      NodesModel* nodes = app_.nodesModel();
      ChatController* controller = app_.chatController();
      // The first current node is preferred; the remembered one steps in when there are no current
      // nodes.
      NodePtr over =
          nodes && !nodes->currentNodes().empty() ? nodes->currentNodes().front() : gameOverNode_;
      if (controller && over) controller->continueAfter(over);
    };
    gameOver_ = std::make_shared<GameOverScreen>(app_, std::move(hooks));
    app_.addOverlay(gameOver_);
  }
  middle_.setChildIndex(gameOver_.get(), middle_.numChildren() - 1);
  gameOver_->show();
  if (IPlayObserver* observer = app_.playObserver()) {
    std::weak_ptr<GameOverScreen> weak = gameOver_;
    std::function<void()> close;
    // Only a node with children offers a way on. Otherwise the observer receives an empty function
    // and has nothing to close.
    if (node && !node->children().empty()) {
      close = [weak] {
        if (auto screen = weak.lock()) screen->closeWhenOffered();
      };
    }
    observer->gameOverShown(node, std::move(close));
  }
}

void GameViews::showEndScreen(bool fade, bool lost) {
  if (IPlayObserver* observer = app_.playObserver()) observer->storyEnded();
  auto screen = std::make_shared<EndScreen>(app_, fade, lost, [this] {
    placeMainMenu();
    // toggle would close a menu that is already open, hence the check.
    if (mainMenu_ && !mainMenu_->isOpen()) mainMenu_->toggle();
  });
  endScreen_ = screen;
  app_.addOverlay(screen);
  // The header (and its menu) stay above the end screen, and the end screen above everything
  // else: the backdrop a fading line left behind would otherwise hide it.
  for (fw::DisplayObject* above : {static_cast<fw::DisplayObject*>(header_.get()),
                                   static_cast<fw::DisplayObject*>(mainMenu_.get())}) {
    if (above && above->parent() == &middle_) {
      // Raising the header first and the menu second keeps the menu on top: header, menu, shop,
      // end screen becomes shop, end screen, header, menu.
      middle_.setChildIndex(above, middle_.numChildren() - 1);
    }
  }
}

void GameViews::hideEndScreen() {
  if (auto screen = endScreen_.lock()) screen->hide();
}

// The line's hideChat hook blacks out header and chat by setting their alpha to 0; letFadeTextGo
// later brings them back. The line is remembered weakly, so its layer decides how long it lives.
void GameViews::showFadeText(const NodePtr& node, std::function<void()> faded) {
  FadeText::Hooks hooks;
  hooks.hideChat = [this] {
    if (header_) header_->setAlpha(0);
    if (chat_) chat_->setAlpha(0);
  };
  hooks.faded = std::move(faded);
  if (IPlayObserver* observer = app_.playObserver()) observer->overlayOpened(node, nullptr);
  auto line = std::make_shared<FadeText>(app_, node, std::move(hooks));
  fadeText_ = line;
  app_.addOverlay(line);
}

void GameViews::letFadeTextGo() {
  auto line = fadeText_.lock();
  // A line still on its way moves the story on itself when it has gone.
  if (!line || line->isRunning()) return;
  // Forgotten before it leaves, so a second call during the fade returns early and does not start
  // leave again.
  fadeText_.reset();
  std::weak_ptr<FadeText> weak = line;
  line->leave([this, weak] {
    if (auto gone = weak.lock()) app_.removeOverlay(gone);
  });
  SettingsModel* settings = app_.settingsModel();
  // With chat_fade at 0 the line still leaves, but header and chat stay dark until something else
  // fades them in.
  if (settings && settings->getSettingInt("chat_fade") == 0) return;  // the story's own darkness
  if (header_) header_->fadeTo(1, FadeText::BACKDROP_OUT);
  if (chat_) chat_->fadeTo(1, FadeText::BACKDROP_OUT, nullptr);
}

// Added last to the top layer, so it covers a popup already there. No pointer is kept; overlayKey
// finds the picture among the layer's children.
void GameViews::showFullscreenPicture(const nlohmann::json& picture, double centreX, double centreY,
                                      double width, double height) {
  top_.addChild(std::make_shared<PictureShow>(
      app_, picture, language(), static_cast<float>(centreX), static_cast<float>(centreY),
      static_cast<float>(width), static_cast<float>(height)));
}

}  // namespace vedra
