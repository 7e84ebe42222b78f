/*
 * Builds and animates a story's closing picture. buildView() lays the picture, the title, an extra
 * line after a loss and the menu button on top of each other, then starts their fades on the
 * juggler. With fade_ set the whole view comes in first and the texts and button follow; otherwise
 * only these fade. hide() takes the view out again. Tweens and callbacks hang on lifetime, which
 * dropView() resets before it lets go of the children.
 */
#include "view/components/EndScreen.h"

#include "framework/animation/Juggler.h"
#include "framework/animation/Tween.h"
#include "framework/controls/Button.h"
#include "framework/display/Image.h"
#include "framework/display/Stage.h"
#include "framework/display/TextField.h"
#include "utils/AssetManager.h"
#include "view/components/ScreenPictures.h"

namespace vedra {

EndScreen::EndScreen(ViewHost& host, bool fade, bool lost, std::function<void()> openMenu)
    : MainView(host), fade_(fade), lost_(lost), openMenu_(std::move(openMenu)) {
  setName("EndScreen");
}

void EndScreen::buildView() {
  const float width = stage()->stageWidth();
  const float height = stage()->stageHeight();
  const float sy = static_cast<float>(app.stageScaleY());
  picture_ = addChild(std::make_shared<fw::Image>(app.assets().getTexture("bg_vornake_end")));
  picture_->setSize(width, height);
  picture_->setTouchable(false);
  // A lost night keeps the dawn, but without its warmth: the same place, gone grey.
  if (lost_) picture_->setColor(0x59606E);

  const float margin = 40 * sy;
  title_ = std::make_shared<fw::TextField>(width - 2 * margin, 0, app.transl("end_title"),
                                           "Lato-Light", textSize(64), 0xFFFFFF);
  title_->setAlign(fw::TextAlign::Center);
  title_->setWordWrap(true);
  title_->setPosition(margin, height * 0.2f);
  title_->setTouchable(false);
  addChild(title_);
  // Carries the lower edge of the last text placed, so the button moves down when the extra line
  // is there.
  float below = title_->y() + title_->textHeight();
  if (lost_) {
    line_ = std::make_shared<fw::TextField>(width - 2 * margin, 0, app.transl("end_lost_text"),
                                            "Lato-Light", textSize(30), 0xF2F6FF);
    line_->setAlign(fw::TextAlign::Center);
    line_->setWordWrap(true);
    line_->setPosition(margin, below + 16 * sy);
    line_->setTouchable(false);
    addChild(line_);
    below = line_->y() + line_->textHeight();
  }
  menu_ = screens::labelledButton(app.assets(), app.transl("end_menu"), sy, textSize(30));
  menu_->setName("menu");
  menu_->setPosition((width - menu_->width()) / 2, below + 48 * sy);
  menu_->addEventListener(fw::Button::TRIGGERED, lifetime.wrap([this](fw::Event&) {
    if (openMenu_) openMenu_();
  }));
  addChild(menu_);

  // line_ is null after a real ending, hence the check. With fade_ the parts wait FADE (2 s) and
  // then take TITLE_FADE (1 s), so they stand fully after 3 s; without it, after 1 s.
  for (fw::DisplayObject* part :
       {static_cast<fw::DisplayObject*>(title_.get()), static_cast<fw::DisplayObject*>(line_.get()),
        static_cast<fw::DisplayObject*>(menu_.get())}) {
    if (!part) continue;
    part->setAlpha(0);
    app.juggler().add(fw::Tween(part, TITLE_FADE)
                          .setDelay(fade_ ? FADE : 0)
                          .animate(part, &fw::DisplayObject::alpha, &fw::DisplayObject::setAlpha, 1)
                          .setGuard(lifetime));
  }
  if (!fade_) return;
  setAlpha(0);
  app.juggler().add(fw::Tween(this, FADE)
                        .animate(this, &fw::DisplayObject::alpha, &fw::DisplayObject::setAlpha, 1)
                        .setGuard(lifetime));
}

// The base cancels tweens aimed at the view; those on the title, line and button have their own
// targets and depend on the lifetime guard.
void EndScreen::dropView() {
  lifetime.reset();
  picture_.reset();
  title_.reset();
  line_.reset();
  menu_.reset();
  MainView::dropView();
}

// A fade-in still running is removed first, or two tweens would pull the same alpha in opposite
// directions. The button goes dead at once, so a late tap can't open the menu, and the view ends
// up invisible but still in its parent.
void EndScreen::hide() {
  app.juggler().removeTweens(this);
  if (menu_) menu_->setTouchable(false);
  app.juggler().add(fw::Tween(this, FADE)
                        .animate(this, &fw::DisplayObject::alpha, &fw::DisplayObject::setAlpha, 0)
                        .onComplete(lifetime.wrap([this] { setVisible(false); }))
                        .setGuard(lifetime));
}

}  // namespace vedra
