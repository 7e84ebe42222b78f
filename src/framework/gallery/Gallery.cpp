/*
 * Fills a stage with sample controls at fixed coordinates, one section per add method, each under
 * its own caption. Fonts are registered first because later sections refer to them by name and
 * measure text. The list, pager, indicator, pulsing button and keyframe players are kept as
 * members; startDemoMotion and stopEndlessAnimations dereference some of them without a check, so
 * build must have run before either. Skins and pictures are drawn by GalleryArt, while the
 * keyframe animations are read from the assets folder and skipped when they cannot be loaded.
 */
#include "framework/gallery/Gallery.h"

#include <cmath>
#include <optional>
#include <vector>

#include "framework/controls/ScrollBar.h"
#include "framework/controls/StageJuggler.h"
#include "framework/controls/ToggleButton.h"
#include "framework/core/Files.h"
#include "framework/core/Log.h"
#include "framework/display/BlurFilter.h"
#include "framework/display/ColorFilter.h"
#include "framework/display/Font.h"
#include "framework/display/FontLibrary.h"
#include "framework/display/Image.h"
#include "framework/display/Quad.h"
#include "framework/display/TextField.h"
#include "framework/display/TextureAtlas.h"
#include "framework/gallery/GalleryArt.h"

namespace fw::gallery {
namespace {

// Text and quad colours carry no alpha byte, unlike the colours given to GalleryArt, such as
// 0xCCB8C4FF.
constexpr uint32_t kCaption = 0x8A93B8;
constexpr uint32_t kInk = 0xE8EAF6;
// Each name serves both as the file name without its extension and as the key in FontLibrary.
constexpr const char* kLight = "Lato-Light";
constexpr const char* kRegular = "Lato-Regular";

}  // namespace

Gallery::Gallery(Stage& stage, std::string assetsDir)
    : stage_(stage), assetsDir_(std::move(assetsDir)) {}

void Gallery::loadFonts() {
  auto& fonts = FontLibrary::instance();
  for (const char* name : {kLight, kRegular}) {
    std::string file = std::string(name) + ".ttf";
    std::string shipped = files::join(assetsDir_, "fonts/bitmap/" + file);
    // Decided for each font separately, so one may come from the assets and the other from the
    // system folder. A font that loads from neither is left unregistered, and the loop goes on.
    std::string path = !assetsDir_.empty() && files::exists(shipped)
                           ? shipped
                           : "/usr/share/fonts/truetype/lato/" + file;
    if (auto font = Font::fromFile(path)) fonts.add(name, font);
  }
}

void Gallery::build() {
  loadFonts();
  stage_.setColor(0x0E1220);
  auto title = stage_.addChild(
      std::make_shared<TextField>(600, 0, "Vedra framework gallery", kRegular, 34, kInk));
  title->setPosition(20, 18);
  addBubbles();
  addList();
  addPager();
  addInputs();
  addButtons();
  addPictures();
  addSpinner();
}

void Gallery::addCaption(const std::string& text, float x, float y) {
  stage_.addChild(std::make_shared<TextField>(0, 0, text, kRegular, 17, kCaption))
      ->setPosition(x, y);
}

void Gallery::addBubbles() {
  addCaption("Bubbles: Lato Light, spacing -4 / -2", 20, 72);
  auto left = GalleryArt::roundedRect(48, 48, 16, 0xFF2C3554, 0xFF232A45);
  auto right = GalleryArt::roundedRect(48, 48, 16, 0xFF6F4BD8, 0xFF5637B8);
  struct Bubble {
    const char* text;
    float size, spacing, x, y, width;
    std::shared_ptr<Texture> texture;
  };
  // The text field is made before its bubble because the bubble's height depends on the wrapped
  // text, but it is added afterwards so that it lies on top.
  for (const Bubble& b : {Bubble{"Bist du noch da? Ich höre Schritte vor der Tür, ganz leise.", 30,
                                 -4, 20, 100, 300, left},
                          Bubble{"Ja. Schließ ab und bleib ruhig — ich schreibe dir gleich.", 25,
                                 -2, 60, 262, 260, right}}) {
    // 40 narrower than the bubble, for a margin of 20 on each side: a bubble 300 wide wraps its
    // text at 260.
    auto text = std::make_shared<TextField>(b.width - 40, 0, b.text, kLight, b.size, 0xFFFFFF);
    text->setWordWrap(true);
    text->setLetterSpacing(b.spacing);
    auto bubble = stage_.addChild(std::make_shared<Image>(b.texture));
    // Corners of 16 in a 48 pixel texture leave a middle strip of 16 to stretch.
    bubble->setScale9Corner(16);
    // Of the 30 extra, 14 lie above the text and 16 below it.
    bubble->setSize(b.width, text->textHeight() + 30);
    bubble->setPosition(b.x, b.y);
    stage_.addChild(text)->setPosition(b.x + 20, b.y + 14);
  }
}

void Gallery::addList() {
  addCaption("Scroller: 200 rows", 340, 72);
  list_ = stage_.addChild(std::make_shared<ScrollContainer>(280, 300));
  list_->setPosition(340, 100);
  // 200 rows of 44 make a content height of 8800 in a view of 300. Row positions, quad height and
  // the target in startDemoMotion share that 44 and must change together.
  for (int i = 0; i < 200; ++i) {
    auto row = std::make_shared<Sprite>();
    row->addChild(std::make_shared<Quad>(280, 44, i % 2 ? 0x1A2036 : 0x222944));
    auto label = row->addChild(std::make_shared<TextField>(
        0, 0, str("Row ", i + 1, i % 7 == 3 ? "  ·  Grüße" : ""), kRegular, 20, kInk));
    label->setPosition(14, 10);
    row->setY(i * 44.0f);
    list_->content()->addChild(row);
  }
  auto bar = std::make_shared<ScrollBar>(
      ScrollBar::Direction::Vertical, GalleryArt::roundedRect(7, 80, 3.5f, 0xCCB8C4FF, 0xCC8E9CF0));
  list_->setVerticalScrollBar(bar);
}

void Gallery::addPager() {
  addCaption("Page scroller with page indicator", 20, 418);
  pager_ = stage_.addChild(std::make_shared<PageScroller>(600, 150));
  pager_->setPosition(20, 444);
  const uint32_t colours[] = {0x3B2E6E, 0x2E4F6E, 0x6E2E4F, 0x2E6E55};
  for (int i = 0; i < 4; ++i) {
    auto page = std::make_shared<Sprite>();
    page->addChild(std::make_shared<Quad>(600, 150, colours[i]));
    auto label = page->addChild(
        std::make_shared<TextField>(600, 0, str("Entscheidung ", i + 1), kLight, 40, 0xFFFFFF));
    label->setAlign(TextAlign::Center);
    // Centres the label in the page height of 150: a text height of 50 would give y = 50.
    label->setY((150 - label->textHeight()) / 2);
    pager_->addPage(page);
  }
  indicator_ = stage_.addChild(std::make_shared<PageIndicator>(GalleryArt::dot(30, 0xFF4A5275),
                                                               GalleryArt::dot(34, 0xFFE8EAF6), 5));
  indicator_->setSymbolSizes(30, 30, 34, 35);
  // Must match the number of pages added above.
  indicator_->setPageCount(4);
  // 320 is the pager's centre, 20 + 600 / 2. The width is read only after the symbol sizes and
  // page count are set.
  indicator_->setPosition(320 - indicator_->width() / 2, 604);
  // Each control's listener refers to the other control. Shared pointers here would form a cycle
  // that keeps both alive, so the listeners hold weak ones and do nothing once the other is gone.
  std::weak_ptr<PageScroller> pager = pager_;
  std::weak_ptr<PageIndicator> indicator = indicator_;
  pager_->addEventListener(PageScroller::PAGE_CHANGE, [indicator](Event& e) {
    if (auto i = indicator.lock()) i->setSelectedIndex(e.data.value("pageIndex", 0));
  });
  // The opposite direction: choosing a symbol scrolls the pager to that page in 0.3 s.
  indicator_->addEventListener(PageIndicator::CHANGE, [pager](Event& e) {
    if (auto p = pager.lock()) p->scrollToPageIndex(e.data.value("selectedIndex", 0), 0.3);
  });
}

void Gallery::addInputs() {
  addCaption("Text inputs: placeholder, typed text", 20, 660);
  // One frame texture serves both inputs; the first stays empty so that its placeholder can show.
  auto frame = GalleryArt::roundedRect(40, 40, 12, 0xFFF4F5FA, 0xFFE3E6F0, 0xFF9AA3C7);
  auto empty = stage_.addChild(std::make_shared<TextInput>(290, 64, kRegular, 30, 0x1B1F33));
  empty->setBackground(frame, 14);
  empty->setPlaceholder("Wie heißt du?");
  empty->setPlaceholderFormat(kLight, 28, 0x8A90A8);
  empty->setPosition(20, 686);
  auto typed = stage_.addChild(std::make_shared<TextInput>(290, 64, kRegular, 30, 0x1B1F33));
  typed->setBackground(frame, 14);
  typed->setText("Jürgen Weiß");
  typed->setPosition(330, 686);
}

void Gallery::addButtons() {
  addCaption("Pulsing button, toggle button, disabled button", 20, 766);
  auto up = GalleryArt::roundedRect(60, 60, 18, 0xFF7B5CFF, 0xFF5A3BE0);
  auto down = GalleryArt::roundedRect(60, 60, 18, 0xFF4C33A8, 0xFF3A2688);
  pulse_ = stage_.addChild(std::make_shared<Button>(up, "Senden", down));
  pulse_->setScale9Corner(20);
  pulse_->setSize(170, 70);
  pulse_->labelField().setFontName(kRegular);
  pulse_->labelField().setFontSize(28);
  pulse_->setPosition(20, 792);
  // From faint to full and back over 0.7 s, without end: the first decision's send button.
  pulse_->setAlpha(0.15f);
  // This tween does not end by itself; stopEndlessAnimations finds it on the same juggler by the
  // pulse_ pointer.
  StageJuggler::of(stage_).add(
      Tween(pulse_, 0.7, Easing::sineInOut())
          .animate(pulse_.get(), &DisplayObject::alpha, &DisplayObject::setAlpha, 1.0f)
          .setReverse()
          .setRepeatCount(-1));

  auto off = GalleryArt::roundedRect(60, 60, 18, 0xFF2C3554, 0xFF232A45, 0xFF59628A);
  auto on = GalleryArt::roundedRect(60, 60, 18, 0xFF2E8F6A, 0xFF1F6E50);
  auto toggle = stage_.addChild(std::make_shared<ToggleButton>(off, "Ton aus"));
  toggle->setSelectedUpSkin(on);
  toggle->setScale9Corner(20);
  toggle->setSize(170, 70);
  toggle->labelField().setFontSize(26);
  toggle->setPosition(235, 792);
  // The toggle owns this listener, so a shared pointer captured in it would keep the toggle alive
  // for good.
  std::weak_ptr<ToggleButton> weak = toggle;
  toggle->addEventListener(ToggleButton::CHANGE, [weak](Event& e) {
    if (auto t = weak.lock()) t->setLabel(e.data.value("selected", false) ? "Ton an" : "Ton aus");
  });
  // Comes after the listener is added, so that a CHANGE raised here can switch the label to "Ton
  // an".
  toggle->setSelected(true);

  auto disabled = stage_.addChild(std::make_shared<Button>(up, "Skip"));
  disabled->setScale9Corner(20);
  disabled->setSize(170, 70);
  disabled->labelField().setFontSize(26);
  disabled->setEnabled(false);
  disabled->setPosition(450, 792);
}

void Gallery::addPictures() {
  addCaption("Blurred, brightened (+0.4) and rotated pictures", 20, 880);
  // All three images draw this one texture; blur and brightness are set on the image, not on the
  // pixels.
  auto picture = GalleryArt::nightPicture(180, 130);
  auto blurred = stage_.addChild(std::make_shared<Image>(picture));
  blurred->setPosition(20, 906);
  blurred->setBlurFilter(std::make_shared<BlurFilter>(4));
  auto bright = stage_.addChild(std::make_shared<Image>(picture));
  bright->setPosition(225, 906);
  bright->setColorFilter(std::make_shared<ColorFilter>(0.4f));
  auto rotated = stage_.addChild(std::make_shared<Image>(picture));
  // The middle of the 180 x 130 picture, so it turns about its centre and setPosition places that
  // centre. Unrotated, its top would be at 971 - 65 = 906, level with the other two.
  rotated->setPivot(90, 65);
  rotated->setPosition(530, 971);
  rotated->setRotation(0.26f);  // about 15 degrees
}

void Gallery::addSpinner() {
  addCaption("Keyframe players: the preloader bubble and the spinners", 20, 1056);
  // One entry per asset folder; step is the horizontal distance between the players of its
  // armatures.
  struct Animation {
    const char* folder;
    const char* atlas;
    std::vector<const char*> armatures;
    float x, y, scale, step;
  };
  bool shown = false;
  for (const Animation& a : {Animation{"preloading", "preloading", {"loader"}, 20, 1074, 0.22f, 0},
                             Animation{"loading",
                                       "loading",
                                       {"tween/loading_white", "tween/loading_blue"},
                                       400,
                                       1106,
                                       0.5f,
                                       80}}) {
    // Leaves shown false, so the hint below appears instead.
    if (assetsDir_.empty()) break;
    std::string folder = files::join(assetsDir_, str("animations/", a.folder));
    auto json = files::readText(files::join(folder, str(a.folder, "_skeleton.json")));
    auto atlas = TextureAtlas::fromFile(files::join(folder, str(a.atlas, ".xml")));
    auto data = json ? KeyframeAnimation::parse(*json, a.folder) : nullptr;
    // Both the skeleton and the atlas are needed. A failure skips only this entry, and the other
    // can still appear.
    if (!data || !atlas) continue;
    float x = a.x;
    // Players of one entry share its data and atlas. With x = 400 and step = 80 the two spinners
    // stand at 400 and 480.
    for (const char* armature : a.armatures) {
      auto player = stage_.addChild(std::make_shared<KeyframePlayer>(data, atlas, armature));
      player->setPosition(x, a.y);
      player->setScale(a.scale);
      player->play("start");
      // Kept so that stopEndlessAnimations can reach it.
      players_.push_back(player);
      x += a.step;
      shown = true;
    }
  }
  // One visible player is enough to suppress the hint, even if the other entry failed.
  if (!shown) {
    stage_
        .addChild(
            std::make_shared<TextField>(0, 0, "(--assets DIR shows them)", kLight, 20, kCaption))
        ->setPosition(20, 1084);
  }
}

void Gallery::startDemoMotion() {
  // 44 * 57.5 = 2530 puts the top edge of the view halfway through Row 58, so the list is seen
  // between rows.
  list_->scrollToPosition(NAN, 44 * 57.5f, 0.6);
  pager_->scrollToPageIndex(1, 0.5);
}

void Gallery::stopEndlessAnimations() {
  // The tween goes first; while it still ran, its next step would overwrite the full alpha set
  // below.
  StageJuggler::of(stage_).removeTweens(pulse_.get());
  pulse_->setAlpha(1);
  for (auto& player : players_) player->stop();
}

}  // namespace fw::gallery
