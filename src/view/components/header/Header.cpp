/*
 * Lays out the bar above the chat and passes status, battery and fade calls on to its widgets. The
 * constructor creates the widgets and buildView() only places them, so setStatus() and
 * setBatteryState() have a target before the bar is built. Positions count in from both edges:
 * picture, name and status line from the left, menu button, battery and balance from the right.
 * Horizontal offsets follow stageScaleX, while widget sizes use the vertical scale on both axes
 * and so keep their proportions.
 */
#include "view/components/header/Header.h"

#include "App.h"
#include "framework/animation/Juggler.h"
#include "framework/animation/Tween.h"
#include "framework/display/Image.h"
#include "framework/display/TextField.h"
#include "model/SettingsModel.h"
#include "utils/AssetManager.h"
#include "view/components/header/Avatar.h"
#include "view/components/header/Currency.h"
#include "view/components/header/MenuButton.h"
#include "view/components/header/VedraBattery.h"
#include "view/components/header/VedraBusy.h"

namespace vedra {
namespace {
// Design units of the layout; sizes named by the design are in the widgets themselves.
constexpr float AVATAR_X = 14;
constexpr float TITLE_GAP = 18;  // between the picture and the name
constexpr float TITLE_Y = 16;
constexpr float TITLE_SIZE = 36;
constexpr float STATUS_Y = 62;
constexpr float STATUS_SIZE = 24;
constexpr float RIGHT_MARGIN = 14;
constexpr float BATTERY_W = 46, BATTERY_H = 24;
constexpr float WIDGET_GAP = 18;

float designScale(App& game) {
  return static_cast<float>(static_cast<ViewHost&>(game).stageScaleY());
}
}  // namespace

// The initialisers read the parameter game, not game_: the public widgets are declared before
// game_ and are therefore initialised first.
Header::Header(App& game)
    : MainView(game),
      busy(std::make_shared<VedraBusy>(game, 300 * designScale(game),
                                       STATUS_SIZE * designScale(game))),
      battery(std::make_shared<VedraBattery>(game, BATTERY_W * designScale(game),
                                             BATTERY_H * designScale(game))),
      currency(std::make_shared<Currency>(game, designScale(game))),
      menuButton(std::make_shared<MenuButton>(game, designScale(game))),
      game_(game),
      avatar_(std::make_shared<Avatar>(game, designScale(game))) {
  setName("Header");
  ChatTypePtr type = game.activeChatType();
  if (type && !type->isDefault()) {
    // Other looks have no coins, for the life of this header. The menu stays: sound, language
    // and export must be in reach whatever phone the story is on.
    currency->setVisible(false);
  }
  // A stored chat_fade of 0 makes a new header start transparent, until fadeTo() raises its alpha.
  SettingsModel* settings = game.settingsModel();
  if (settings && settings->getSettingInt("chat_fade") == 0) setAlpha(0);
}

Header::~Header() = default;

// The status bar's height is added unscaled: at scale 2 with a bar of 40 the result is 107 * 2 +
// 40 = 254.
float Header::headerHeight() const {
  // The system's status bar lies over the top of the header (none on the desktop).
  return HEIGHT * designScale(game_) + static_cast<float>(game_.statusBarHeight());
}

void Header::buildView() {
  const float sx = static_cast<float>(app.stageScaleX());
  const float sy = designScale(game_);
  const float w = 640 * sx;
  const float top = static_cast<float>(game_.statusBarHeight());  // the content sits below it
  // h is the part below the status bar, in which the widgets are centred: at scale 1 the 95-unit
  // picture starts (107 - 95) / 2 = 6 under the bar.
  const float h = headerHeight() - top;
  background_ = app.assets().getTextureAsImage("header_bg");
  if (background_) {
    background_->setSize(w, h + top);
    addChild(background_);
  }
  avatar_->setPosition(AVATAR_X * sx, top + (h - Avatar::SIZE * sy) / 2);
  addChild(avatar_);
  // At scale 1 this is 14 + 95 + 18 = 127, the left edge shared by the name and the status line.
  const float textX = avatar_->x() + Avatar::SIZE * sy + TITLE_GAP * sx;
  ChatTypePtr type = game_.activeChatType();
  title_ = std::make_shared<fw::TextField>(0, 0, CONTACT_NAME, "HelvBd", TITLE_SIZE * sy,
                                           type ? type->color("header_user") : 0xFFFFFF);
  title_->setPosition(textX, top + TITLE_Y * sy);
  title_->setTouchable(false);
  addChild(title_);
  busy->setPosition(textX, top + STATUS_Y * sy);
  addChild(busy);
  // From here on the order counts: the battery is placed from the menu button's x and the balance
  // from the battery's.
  menuButton->setPosition(w - RIGHT_MARGIN * sx - MenuButton::SIZE * sy,
                          top + (h - MenuButton::SIZE * sy) / 2);
  addChild(menuButton);
  battery->setPosition(menuButton->x() - WIDGET_GAP * sx - BATTERY_W * sy,
                       top + (h - BATTERY_H * sy) / 2);
  addChild(battery);
  currency->setPosition(battery->x() - WIDGET_GAP * sx - Currency::WIDTH * sy,
                        top + (h - Currency::HEIGHT * sy) / 2);
  addChild(currency);
}

void Header::checkCurrencyShow() {
  if (currency && !currency->visible()) currency->show();
}

void Header::setStatus(const std::string& text, bool busyLook) {
  busy->setText(text, busyLook);
}

void Header::setBatteryState(const std::string& state) {
  battery->setBatteryState(state);
}

void Header::fadeTo(double alpha, double seconds) {
  // A running fade is dropped first, or two tweens would write the same alpha; the new one starts
  // from the alpha reached so far.
  app.juggler().removeTweens(this);
  app.juggler().add(fw::Tween(this, seconds)
                        .animate(this, &fw::DisplayObject::alpha, &fw::DisplayObject::setAlpha,
                                 static_cast<float>(alpha))
                        .setGuard(lifetime));
}

}  // namespace vedra
