/*
 * Builds a pager from the textures that match a prefix and a language, and offers the way out on
 * its last page. Swipes, taps on the indicator, arrow keys and the automatic paging all meet in
 * selectPage(), which keeps the scroller, the indicator and the forward button in step. selected_
 * holds the page last chosen, and the forward button's touchable flag records whether the way out
 * is offered.
 */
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
#include "utils/AssetManager.h"

namespace vedra {
namespace {

std::string lower(std::string text) {
  // The parameter is an unsigned char because std::tolower is undefined for negative values, which
  // a plain char can hold for non-ASCII bytes.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

std::vector<std::string> PictureSeries::pictureNames(const AssetManager& assets,
                                                     const std::string& prefix,
                                                     const std::string& language) {
  // Without this check an empty prefix would search for names starting with just "_" and the
  // language.
  if (prefix.empty()) return {};
  std::vector<std::string> names = assets.getTextureNames(prefix + "_" + language);
  // The order is by characters, not by number: "a_de_10" comes before "a_de_2". Names that differ
  // only in case keep the order in which the asset manager returned them.
  std::stable_sort(names.begin(), names.end(),
                   [](const auto& a, const auto& b) { return lower(a) < lower(b); });
  return names;
}

PictureSeries::PictureSeries(ViewHost& host, NodePtr seriesNode, std::string language)
    : StoryOverlay(host, std::move(seriesNode), "PictureSeries", "bg03",
                   "assets/graphics/content/bgs/bg03.jpg", EVENT_SERIESCLOSED),
      language_(std::move(language)) {}

PictureSeries::~PictureSeries() = default;

void PictureSeries::dropView() {
  scroller_.reset();
  indicator_.reset();
  pageImages_.clear();
  StoryOverlay::dropView();
}

void PictureSeries::buildPage() {
  const float W = stage()->stageWidth();
  const float H = stage()->stageHeight();
  const float sy = static_cast<float>(app.stageScaleY());
  AssetManager& assets = app.assets();

  addBackground();

  scroller_ = std::make_shared<fw::PageScroller>(W, H, W);
  const std::string prefix = node ? node->text("prefix") : "";
  pictures_ = pictureNames(assets, prefix, language_);
  if (pictures_.empty()) {
    app.log("PictureSeries missing! [" + prefix + "_" + language_ + "]", fw::LogLevel::Warning);
  }
  // The pages keep their shape in what the band below leaves.
  const float band = (BUTTON_SIZE + 2 * BUTTON_MARGIN) * sy;
  // At sy = 1 and H = 1136 the band is 144, which leaves 976 of the 1013 design units. The width
  // follows as 976 * 632 / 1013, about 609, and the picture sits 8 below the top edge.
  const float pageHeight = std::min(PAGE_HEIGHT * sy, H - band - PAGE_TOP * sy);
  const float pageWidth = std::min(W, pageHeight * PAGE_WIDTH / PAGE_HEIGHT);
  pageImages_.clear();
  for (const std::string& name : pictures_) {
    auto page = std::make_shared<fw::Sprite>();
    auto black = page->addChild(std::make_shared<fw::Image>(assets.getTexture("bg_black")));
    black->setSize(W, H);
    black->setAlpha(0);
    auto picture = page->addChild(std::make_shared<fw::Image>(assets.getTexture(name)));
    picture->setSize(pageWidth, pageHeight);
    picture->setPosition((W - pageWidth) / 2, std::max(0.0f, (H - band - pageHeight) / 2));
    pageImages_.push_back(picture);
    scroller_->addPage(page);
  }
  addChild(scroller_);
  // The index comes from the scroller itself, so selectPage() finds it already there and starts no
  // scroll of its own that would fight the swipe.
  scroller_->addEventListener(fw::ScrollContainer::SCROLL, [this](fw::Event&) {
    if (scroller_) selectPage(scroller_->pageIndex());
  });
  scroller_->addEventListener(fw::ScrollContainer::SCROLL_COMPLETE, [this](fw::Event&) {
    if (scroller_) selectPage(scroller_->pageIndex());
  });

  indicator_ = std::make_shared<fw::PageIndicator>(assets.getTexture("indicator_off"),
                                                   assets.getTexture("indicator_on"), 5);
  indicator_->setPageCount(static_cast<int>(pictures_.size()));
  // Level with the forward button, in the band under the pages.
  const float buttonMiddle = H - (BUTTON_MARGIN + BUTTON_SIZE / 2) * sy;
  indicator_->setPosition((W - indicator_->width()) / 2, buttonMiddle - indicator_->height() / 2);
  indicator_->addEventListener(fw::PageIndicator::CHANGE, [this](fw::Event& e) {
    selectPage(e.data.value("selectedIndex", 0));
  });
  addChild(indicator_);

  addForwardButton();
  fw::Button& forward = *forwardButton();
  forward.setSize(BUTTON_SIZE * sy, BUTTON_SIZE * sy);
  forward.setPosition(W - (BUTTON_SIZE + BUTTON_MARGIN) * sy,
                      H - (BUTTON_SIZE + BUTTON_MARGIN) * sy);

  // A series of one page, or of none, has nothing to swipe: its way out shows at once.
  if (pictures_.size() <= 1) {
    // Setting selected_ here makes a later selectPage(0) return before its button checks; with an
    // empty series selectPage() returns even earlier.
    selected_ = pictures_.empty() ? -1 : 0;
    showForward(true);
  }

  fadeIn();
  // Picks up a pageToTheEnd() call that came before the scroller existed.
  if (pageToTheEnd_) pageToTheEnd();
}

void PictureSeries::selectPage(int index) {
  if (!scroller_ || pictures_.empty()) return;
  // Clamping lets callers step past either end: Right on the last page or Left on the first one
  // just selects the same page again.
  index = std::clamp(index, 0, static_cast<int>(pictures_.size()) - 1);
  indicator_->setSelectedIndex(index);
  if (scroller_->pageIndex() != index) scroller_->scrollToPageIndex(index, PAGE_SCROLL);
  if (index == selected_) return;
  const int last = static_cast<int>(pictures_.size()) - 1;
  const bool offered = forwardButton()->touchable();
  // The button is faded only when its state has to change, so moving between two inner pages does
  // not restart its fade.
  if (!offered && index == last) showForward(true);
  if (offered && index < last) showForward(false);
  selected_ = index;
}

// Takes one step per call and schedules itself again until the forward button is touchable. With
// three pages and selected_ at -1 it selects pages 0, 1 and 2 at 0, 0.6 and 1.2 s and closes at
// 1.8 s, so the first page gets its time too.
void PictureSeries::pageToTheEnd() {
  pageToTheEnd_ = true;
  if (!scroller_ || closing()) return;  // it starts once the series is built
  if (forwardButton()->touchable()) {
    close();
    return;
  }
  selectPage(selected_ + 1);
  app.juggler().delayCall(lifetime.wrap([this] { pageToTheEnd(); }), PAGE_TURN, this);
}

bool PictureSeries::handleOverlayKey(const fw::KeyEvent& key) {
  const bool turn = key.key == fw::Key::Left || key.key == fw::Key::Right;
  if (!turn) return StoryOverlay::handleOverlayKey(key);
  if (key.type == fw::KeyEvent::KEY_DOWN && scroller_ && !closing()) {
    // selected_ can still be -1 while the first page is showing. Counting from 0 then makes Right
    // go to page 1 and not to the page already in view.
    selectPage(std::max(selected_, 0) + (key.key == fw::Key::Right ? 1 : -1));
  }
  // Arrow keys are consumed even on release or while closing, so they do not travel on to whatever
  // lies beneath.
  return true;
}

void PictureSeries::showForward(bool shown) {
  fw::Button* forward = forwardButton().get();
  // Touch changes at once and only the look fades, so selectPage() and pageToTheEnd() can read the
  // new state immediately. A fade still running is removed first, or two tweens would pull alpha
  // in opposite directions.
  forward->setTouchable(shown);
  app.juggler().removeTweens(forward);
  app.juggler().add(
      fw::Tween(forward, BUTTON_FADE)
          .animate(forward, &fw::DisplayObject::alpha, &fw::DisplayObject::setAlpha, shown ? 1 : 0)
          .setGuard(lifetime));
}

}  // namespace vedra
