#include "view/GameViews.h"

#include "App.h"
#include "model/SettingsModel.h"
#include "utils/AssetManager.h"
#include "view/Chat.h"
#include "view/DefaultView.h"
#include "view/components/CurrencyShop.h"
#include "view/components/Popup.h"
#include "view/components/header/Header.h"
#include "view/components/header/MainMenu.h"

namespace vedra {

GameViews::GameViews(App& app, fw::Sprite& bottom, fw::Sprite& middle, fw::Sprite& top)
    : app_(app), bottom_(bottom), middle_(middle), top_(top) {}

GameViews::~GameViews() {
  dropGameViews();
}

void GameViews::buildDefaultViewAndHeader() {
  defaultView_ = bottom_.addChild(std::make_shared<DefaultView>(app_));
  header_ = middle_.addChild(std::make_shared<Header>(app_));
  mainMenu_ = middle_.addChild(std::make_shared<MainMenu>(app_));
}

std::shared_ptr<IChatView> GameViews::chatView() const {
  return chat_;
}

void GameViews::buildPopup() {
  popup_ = top_.addChild(std::make_shared<Popup>(app_));
}

void GameViews::showChat() {
  if (chat_) bottom_.removeChild(chat_);
  chat_ = bottom_.addChild(std::make_shared<Chat>(app_));
}

void GameViews::dropGameViews() {
  for (auto* layer : {&bottom_, &middle_, &top_}) {
    for (const std::shared_ptr<fw::DisplayObject>& view :
         {std::static_pointer_cast<fw::DisplayObject>(defaultView_),
          std::static_pointer_cast<fw::DisplayObject>(header_),
          std::static_pointer_cast<fw::DisplayObject>(mainMenu_),
          std::static_pointer_cast<fw::DisplayObject>(popup_),
          std::static_pointer_cast<fw::DisplayObject>(currencyShop_),
          std::static_pointer_cast<fw::DisplayObject>(chat_)}) {
      if (view) layer->removeChild(view);
    }
  }
  defaultView_.reset();
  header_.reset();
  mainMenu_.reset();
  popup_.reset();
  currencyShop_.reset();
  chat_.reset();
}

void GameViews::showPopup(const std::string& text, const std::string& title,
                          const std::string& mode, std::function<void(bool)> callback) {
  if (popup_) popup_->show(text, title, mode, std::move(callback));
}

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

void GameViews::removeCurrencyShop() {
  if (currencyShop_) currencyShop_->setVisible(false);
}

bool GameViews::routeKey(fw::KeyEvent& event) {
  if (event.type != fw::KeyEvent::KEY_DOWN) return false;
  const bool enter = event.key == fw::Key::Enter && !event.repeat;
  const bool escape = (event.key == fw::Key::Escape || event.key == fw::Key::Back) && !event.repeat;
  // What lies on top takes every key: nothing beneath it reacts while it is up.
  if (popup_ && popup_->isOpen()) {
    if (enter) popup_->pressMain();
    if (escape) popup_->hide(false);
    return true;
  }
  if (currencyShop_ && currencyShop_->isOpen()) {
    if (escape) currencyShop_->hide();
    return true;
  }
  if (mainMenu_ && mainMenu_->isOpen()) {
    if (escape) mainMenu_->toggle();
    return true;
  }
  ChatTypePtr type = app_.activeChatType();
  const bool hasMenu = mainMenu_ && (!type || type->isDefault());
  if (escape && hasMenu) {
    mainMenu_->toggle();
    return true;
  }
  return chat_ && chat_->handleKey(event);
}

}  // namespace vedra
