#include "view/components/Popup.h"

#include "control/Autoplay.h"

#include "framework/controls/Button.h"
#include "framework/display/Image.h"
#include "framework/display/Quad.h"
#include "framework/display/TextField.h"
#include "utils/AssetManager.h"

namespace vedra {

void Popup::show(const std::string& text, const std::string& title, const std::string& mode,
                 Answer callback) {
  text_ = text;
  title_ = title.empty() ? "Info" : title;
  mode_ = mode.empty() ? "info" : mode;
  callback_ = std::move(callback);
  open_ = true;
  const int shown = ++shown_;
  setVisible(true);
  if (isBuilt()) layout();
  if (Autoplay* autoplay = Autoplay::active()) {
    auto self = std::weak_ptr<DisplayObject>(shared_from_this());
    autoplay->popupShown(text_, title_, mode_, [this, self, shown](bool yes) {
      if (!self.expired() && open_ && shown_ == shown) close(yes);  // this question, still open
    });
  }
}

void Popup::close(bool answer) {
  open_ = false;
  setVisible(false);
  removeChildren();
  auto callback = std::move(callback_);
  callback_ = nullptr;
  if (callback) callback(answer);
}

void Popup::buildView() {
  setVisible(open_);
  if (open_) layout();
}

void Popup::layout() {
  removeChildren();
  float sx = static_cast<float>(app.stageScaleX());
  float sy = static_cast<float>(app.stageScaleY());
  float w = 640 * sx;
  float h = 1136 * sy;
  auto dim = std::make_shared<fw::Quad>(w, h, 0x000000);
  dim->setAlpha(0.6f);
  addChild(dim);
  float panelW = 540 * sx;
  float panelX = (w - panelW) / 2;
  auto body =
      std::make_shared<fw::TextField>(panelW - 60 * sx, 0, text_, "HelvLt", 28 * sy, 0xe8ecf4);
  body->setWordWrap(true);
  body->setAlign(fw::TextAlign::Center);
  body->setSize(panelW - 60 * sx, 10);
  float bodyH = body->textHeight() + 20 * sy;
  float panelH = 114 * sy + bodyH + 126 * sy;
  float panelY = (h - panelH) / 2;
  auto panel = std::make_shared<fw::Quad>(panelW, panelH, 0x1a2233);
  panel->setX(panelX);
  panel->setY(panelY);
  addChild(panel);
  auto title =
      std::make_shared<fw::TextField>(panelW, 114 * sy, title_, "HelvBd", 34 * sy, 0xffffff);
  title->setAlign(fw::TextAlign::Center);
  title->setX(panelX);
  title->setY(panelY + 36 * sy);
  addChild(title);
  body->setSize(panelW - 60 * sx, bodyH);
  body->setX(panelX + 30 * sx);
  body->setY(panelY + 114 * sy);
  addChild(body);
  auto addButton = [&](const std::string& label, float x, float bw, bool answer) {
    auto button = std::make_shared<fw::Button>(nullptr, label);
    button->setSize(bw, 80 * sy);
    button->setX(x);
    button->setY(panelY + panelH - 106 * sy);
    button->labelField().setFontName("HelvBd");
    button->labelField().setFontSize(30 * sy);
    button->labelField().setColor(0xffffff);
    auto back = std::make_shared<fw::Quad>(bw, 80 * sy, answer ? 0x2f6fed : 0x3a4458);
    button->addChildAt(back, 0);
    button->addEventListener(fw::Button::TRIGGERED,
                             lifetime.wrap([this, answer](fw::Event&) { close(answer); }));
    addChild(button);
  };
  if (mode_ == "choice") {
    float bw = (panelW - 90 * sx) / 2;
    addButton(app.transl("Nein"), panelX + 30 * sx, bw, false);
    addButton(app.transl("Ja"), panelX + 60 * sx + bw, bw, true);
  } else {
    addButton("OK", panelX + 30 * sx, panelW - 60 * sx, true);
  }
}

}  // namespace vedra
