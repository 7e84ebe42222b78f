#include "view/components/header/Header.h"

#include "App.h"
#include "framework/animation/Juggler.h"
#include "framework/animation/Tween.h"
#include "framework/display/Image.h"
#include "framework/display/Quad.h"
#include "framework/display/TextField.h"
#include "model/SettingsModel.h"
#include "utils/AssetManager.h"

namespace vedra {
namespace {
constexpr uint32_t ONLINE_COLOR = 0x6fe3a1;
constexpr uint32_t OFFLINE_COLOR = 0x8a93a6;
}  // namespace

Header::Header(ViewHost& host, std::string contactName)
    : MainView(host), contactName_(std::move(contactName)) {}

void Header::buildView() {
  float sx = static_cast<float>(app.stageScaleX());
  float sy = static_cast<float>(app.stageScaleY());
  float w = 640 * sx;
  float h = HEIGHT * sy;
  if (auto bar = app.assets().getTextureAsImage("header_bg")) {
    bar->setSize(w, h);
    addChild(bar);
  } else {
    addChild(std::make_shared<fw::Quad>(w, h, 0x121826));
  }
  float avatarSize = 80 * sy;
  if (auto avatar = app.assets().getTextureAsImage("header_avatar")) {
    avatar->setSize(avatarSize, avatarSize);
    avatar->setX(20 * sx);
    avatar->setY((h - avatarSize) / 2);
    addChild(avatar);
  }
  float textX = 20 * sx + avatarSize + 20 * sx;
  auto name = std::make_shared<fw::TextField>(w - textX, 44 * sy, contactName_, "HelvBd", 34 * sy,
                                              0xffffff);
  name->setX(textX);
  name->setY(18 * sy);
  addChild(name);
  status_ = std::make_shared<fw::TextField>(w - textX, 34 * sy, statusText_, "HelvLt", 24 * sy,
                                            online_ ? ONLINE_COLOR : OFFLINE_COLOR);
  status_->setX(textX);
  status_->setY(62 * sy);
  addChild(status_);
}

void Header::dropView() {
  status_.reset();
  MainView::dropView();
}

void Header::setStatusLine(const std::string& text, bool online) {
  statusText_ = text;
  online_ = online;
  if (!status_) return;
  status_->setText(text);
  status_->setColor(online ? ONLINE_COLOR : OFFLINE_COLOR);
}

void Header::setStatus(const std::string& text, bool busy) {
  setStatusLine(text, !busy);
  if (App* a = App::getInstance(); a && a->settingsModel()) {
    a->settingsModel()->setSetting("vedra_status", busy ? "offline" : "online");
  }
}

void Header::fadeTo(double alpha, double seconds) {
  app.juggler().removeTweens(this);
  app.juggler().add(fw::Tween(this, seconds)
                        .animate(this, &fw::DisplayObject::alpha, &fw::DisplayObject::setAlpha,
                                 static_cast<float>(alpha))
                        .setGuard(lifetime));
}

}  // namespace vedra
