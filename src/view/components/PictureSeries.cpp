#include "view/components/PictureSeries.h"

#include <algorithm>
#include <cctype>

#include "framework/animation/Juggler.h"
#include "framework/animation/Tween.h"
#include "framework/controls/Button.h"
#include "framework/controls/PageIndicator.h"
#include "framework/controls/PageScroller.h"
#include "framework/display/Image.h"
#include "framework/display/Stage.h"
#include "view/components/ScreenPictures.h"

namespace vedra {
namespace {

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

std::vector<std::string> PictureSeries::pictureNames(const AssetManager& assets,
                                                     const std::string& prefix,
                                                     const std::string& language) {
  if (prefix.empty()) return {};
  std::vector<std::string> names = assets.getTextureNames(prefix + "_" + language);
  std::stable_sort(names.begin(), names.end(),
                   [](const auto& a, const auto& b) { return lower(a) < lower(b); });
  return names;
}

PictureSeries::PictureSeries(ViewHost& host, NodePtr seriesNode, std::string language)
    : MainView(host), node(std::move(seriesNode)), language_(std::move(language)) {
  setName("PictureSeries");
}

PictureSeries::~PictureSeries() = default;

void PictureSeries::buildView() {
  screens::whenTexture(app.assets(), "bg03", "assets/graphics/content/bgs/bg03.jpg",
                       lifetime.wrap([this] { buildSeries(); }));
}

void PictureSeries::dropView() {
  lifetime.reset();
  scroller_.reset();
  indicator_.reset();
  forward_.reset();
  MainView::dropView();
  app.assets().removeTexture("bg03");
}

void PictureSeries::buildSeries() {
  if (!stage() || scroller_) return;
  const float W = stage()->stageWidth();
  const float H = stage()->stageHeight();
  const float sy = static_cast<float>(app.stageScaleY());
  AssetManager& assets = app.assets();

  addChild(screens::stageBackground(assets, "bg03", *stage()));

  scroller_ = std::make_shared<fw::PageScroller>(W, H, W);
  const std::string prefix = node ? node->text("prefix") : "";
  pictures_ = pictureNames(assets, prefix, language_);
  if (pictures_.empty()) {
    app.log("PictureSeries missing! [" + prefix + "_" + language_ + "]", fw::LogLevel::Warning);
  }
  for (const std::string& name : pictures_) {
    auto page = std::make_shared<fw::Sprite>();
    auto black = page->addChild(std::make_shared<fw::Image>(assets.getTexture("bg_black")));
    black->setSize(W, H);
    black->setAlpha(0);
    auto picture = page->addChild(std::make_shared<fw::Image>(assets.getTexture(name)));
    picture->setSize(632 * sy, 1013 * sy);
    picture->setPosition((W - picture->width()) / 2, (H - picture->height()) / 2);
    scroller_->addPage(page);
  }
  addChild(scroller_);
  scroller_->addEventListener(fw::ScrollContainer::SCROLL, [this](fw::Event&) {
    if (scroller_) selectPage(scroller_->pageIndex());
  });
  scroller_->addEventListener(fw::ScrollContainer::SCROLL_COMPLETE, [this](fw::Event&) {
    if (scroller_) selectPage(scroller_->pageIndex());
  });

  indicator_ = std::make_shared<fw::PageIndicator>(assets.getTexture("indicator_off"),
                                                   assets.getTexture("indicator_on"), 5);
  indicator_->setPageCount(static_cast<int>(pictures_.size()));
  indicator_->setPosition((W - indicator_->width()) / 2, H - indicator_->height() - 40 * sy);
  indicator_->addEventListener(fw::PageIndicator::CHANGE, [this](fw::Event& e) {
    selectPage(e.data.value("selectedIndex", 0));
  });
  addChild(indicator_);

  forward_ = screens::forwardButton(assets, sy, *stage());
  forward_->addEventListener(fw::Button::TRIGGERED, [this](fw::Event&) { close(); });
  addChild(forward_);

  // A series of one page, or of none, has nothing to swipe: its way out shows at once.
  if (pictures_.size() <= 1) {
    selected_ = pictures_.empty() ? -1 : 0;
    showForward(true);
  }

  setAlpha(0);
  app.juggler().add(fw::Tween(this, lessMotion() ? SHORT_FADE : FADE)
                        .animate(this, &fw::DisplayObject::alpha, &fw::DisplayObject::setAlpha, 1)
                        .setGuard(lifetime));
  if (pageToTheEnd_) pageToTheEnd();
}

void PictureSeries::selectPage(int index) {
  if (!scroller_ || pictures_.empty()) return;
  index = std::clamp(index, 0, static_cast<int>(pictures_.size()) - 1);
  indicator_->setSelectedIndex(index);
  if (scroller_->pageIndex() != index) scroller_->scrollToPageIndex(index, PAGE_SCROLL);
  if (index == selected_) return;
  const int last = static_cast<int>(pictures_.size()) - 1;
  if (!forward_->touchable() && index == last) showForward(true);
  if (forward_->touchable() && index < last) showForward(false);
  selected_ = index;
}

void PictureSeries::pageToTheEnd() {
  pageToTheEnd_ = true;
  if (!scroller_ || closing_) return;  // it starts once the series is built
  if (forward_->touchable()) {
    close();
    return;
  }
  selectPage(selected_ + 1);
  app.juggler().delayCall(lifetime.wrap([this] { pageToTheEnd(); }), PAGE_TURN, this);
}

void PictureSeries::showForward(bool shown) {
  forward_->setTouchable(shown);
  app.juggler().removeTweens(forward_.get());
  app.juggler().add(fw::Tween(forward_.get(), BUTTON_FADE)
                        .animate(forward_.get(), &fw::DisplayObject::alpha,
                                 &fw::DisplayObject::setAlpha, shown ? 1 : 0)
                        .setGuard(lifetime));
}

void PictureSeries::close() {
  if (closing_) return;
  closing_ = true;
  forward_->setTouchable(false);
  app.juggler().removeTweens(this);
  app.juggler().add(fw::Tween(this, lessMotion() ? SHORT_FADE : FADE)
                        .animate(this, &fw::DisplayObject::alpha, &fw::DisplayObject::setAlpha, 0)
                        .onComplete(lifetime.wrap([this] {
                          setVisible(false);
                          dispatchEventWith(EVENT_SERIESCLOSED);
                        }))
                        .setGuard(lifetime));
}

}  // namespace vedra
