/*
 * Builds and runs the settings panel that opens over the game: a dimming layer, the promoted apps
 * and a panel of switches and links. Each button is kept in a map under its name; a press on a
 * switch goes to pressSwitch(), which changes the stored value, and setButtons() then reads the
 * stores again to light the right halves, so the look follows the data and not the press. The
 * panel is laid out in design units and scaled as a whole. open_ holds the wanted state, while the
 * tweens of open() and close() catch up with it.
 */
#include "view/components/header/MainMenu.h"

#include <algorithm>

#include "App.h"
#include "Config.h"
#include "framework/animation/Juggler.h"
#include "framework/animation/Tween.h"
#include "framework/controls/Button.h"
#include "framework/core/Files.h"
#include "framework/display/Image.h"
#include "framework/display/Sprite.h"
#include "framework/display/TextField.h"
#include "model/PlayerOptionsModel.h"
#include "model/SettingsModel.h"
#include "services/ProgressTransfer.h"
#include "utils/AssetManager.h"
#include "view/components/MainmenuShare.h"
#include "view/components/header/Header.h"
#include "view/components/header/MenuButton.h"

namespace vedra {
namespace {
// Panel layout in design units, inside the panel.
constexpr float MARGIN = 28;
constexpr float TITLE_Y = 26;
constexpr float FIRST_ROW_Y = 84;
// Rows are 44 high, so a step of 52 leaves 8 units between two of them.
constexpr float ROW_STEP = 52;
constexpr float SWITCH_W = 76, SWITCH_H = 44;
// The left half spans 172 to 248, the right one 250 to 326, with a gap of 2.
constexpr float SWITCH_X = 172;  // left half; the right half follows it
constexpr float LABEL_SIZE = 25;
constexpr float CLOSE_W = 110, CLOSE_H = 81;
constexpr float PANEL_ABOVE_HEADER_EDGE = 41;

constexpr float TITLE_SIZE = 30;
constexpr float ROW_HEIGHT = 44;  // a label's row: the switches' and the links' height

// The panel's own text shrinks until it fits its box, so long words never run under a switch
// and a large text size never runs into the next row.
void fitText(fw::TextField& label, float width, float height = 1e9f) {
  // Goes down in whole steps and gives up at 12, even if the text is still too large. A fractional
  // size can end just below that: 12.25 still takes a step, to 11.25. The default height leaves
  // the width as the only limit.
  while (label.fontSize() > 12 && (label.textWidth() > width || label.textHeight() > height)) {
    label.setFontSize(label.fontSize() - 1);
  }
}
}  // namespace

// Starts hidden; open() makes the menu visible, and the end of the panel's fade in close() hides
// it again.
MainMenu::MainMenu(App& game) : MainView(game), game_(game), countdown_(game.loop()) {
  setName("MainMenu");
  setVisible(false);
}

MainMenu::~MainMenu() {
  // The countdown of a game ends with its menu.
  countdown_.removeBusyCountdown();
}

void MainMenu::buildView() {
  const float sx = static_cast<float>(app.stageScaleX());
  const float sy = static_cast<float>(app.stageScaleY());
  const float w = 640 * sx, h = 1136 * sy;
  AssetManager& assets = app.assets();
  dim_ = addChild(std::make_shared<fw::Button>(assets.getTexture("trans")));
  dim_->setSize(w, h);
  // The layer covers the whole stage, so it must not shrink while it is pressed.
  dim_->setDownScale(1);
  dim_->setAlpha(0);
  dim_->addEventListener(fw::Button::TRIGGERED, lifetime.wrap([this](fw::Event&) { toggle(); }));

  share_ = addChild(std::make_shared<MainmenuShare>(game_));
  share_->setAlpha(0);

  panel_ = addChild(std::make_shared<fw::Sprite>());
  // The panel takes its own touches: a tap on it never reaches the dimming layer below.
  auto back = panel_->addChild(std::make_shared<fw::Button>(assets.getTexture("mainmenu_bg")));
  back->setSize(PANEL_WIDTH, PANEL_HEIGHT);
  back->setDownScale(1);
  ChatTypePtr type = game_.activeChatType();
  const uint32_t textColor = type ? type->color("menu_text") : 0xE6ECF5;
  auto title = panel_->addChild(
      std::make_shared<fw::TextField>(PANEL_WIDTH - 2 * MARGIN - CLOSE_W / 2, 0,
                                      app.transl("mainmenu_title") + ":", "HelvBd", 30, textColor));
  title->setPosition(MARGIN, TITLE_Y);
  title->setTouchable(false);

  // A plain pointer, owned by panel_ and valid as long as the panel lives; dropView() sets it back
  // to null. The labels in rowLabels_ are held in the same way, so entries of an earlier build are
  // cleared before the rows are added.
  title_ = title.get();
  switches_.clear();
  links_.clear();
  rowLabels_.clear();
  // y runs down the panel: the seven switch rows start at 84, 136, 188, 240, 292, 344 and 396. The
  // links follow after 8 extra units, at 456, 508, 560 and 612.
  float y = FIRST_ROW_Y;
  addRow(y, "sound", "sound_on", app.transl("ein"), "sound_off", app.transl("aus"));
  addRow(y += ROW_STEP, "sprache", "lang_de", "Deu", "lang_en", "Eng");
  addRow(y += ROW_STEP, "push", "push_on", app.transl("ein"), "push_off", app.transl("aus"));
  addRow(y += ROW_STEP, "batterysave", "batterysave_on", app.transl("ein"), "batterysave_off",
         app.transl("aus"));
  // The player's comfort options.
  addCycleRow(y += ROW_STEP, "textsize", "textsize");
  addRow(y += ROW_STEP, "lessmotion", "lessmotion_on", app.transl("ein"), "lessmotion_off",
         app.transl("aus"));
  addRow(y += ROW_STEP, "quiethours", "quiethours_on", app.transl("ein"), "quiethours_off",
         app.transl("aus"));
  addLink(y += ROW_STEP + 8, "news", "news_btn_desc");
  addLink(y += ROW_STEP, "games", "games_btn_desc");
  addLink(y += ROW_STEP, "support", "support");
  // Moving to another device: the progress file goes to the data folder.
  addLink(y += ROW_STEP, "progress", "progress_export");

  // Needs the title, the rows and the links in place, since it goes through all of them.
  applyTextSize();

  // The close button gets no picture here: it is a touch area of 110 by 81 in the panel's top
  // right corner.
  close_ = panel_->addChild(std::make_shared<fw::Button>());
  close_->setSize(CLOSE_W, CLOSE_H);
  close_->setX(PANEL_WIDTH - CLOSE_W);
  close_->setName("close");
  close_->addEventListener(fw::Button::TRIGGERED, lifetime.wrap([this](fw::Event&) { toggle(); }));
  // Grows out of its top right corner, which lies under the menu button.
  panel_->setPivot(PANEL_WIDTH, 0);
  share_->setY(h);
  placePanel();
  // open_ is not reset by dropView(), so a view rebuilt under an open menu gets its panel at full
  // scale at once.
  panel_->setScale(open_ ? sy : 0);
  setButtons();
}

void MainMenu::dropView() {
  dim_.reset();
  share_.reset();
  panel_.reset();
  close_.reset();
  // The maps share ownership of the buttons, so they are emptied as well, or the buttons would
  // outlive the panel.
  switches_.clear();
  links_.clear();
  rowLabels_.clear();
  title_ = nullptr;
  MainView::dropView();
}

void MainMenu::placePanel() {
  const float sy = static_cast<float>(app.stageScaleY());
  Header* header = game_.gameHeader();
  // Without a header the panel hangs from a fixed point near the right edge; with one, from the
  // middle of the menu button.
  float x = static_cast<float>(app.stageScaleX()) * 640 - 44 * sy;
  float headerBottom = Header::HEIGHT * sy;
  if (header) {
    const MenuButton& button = *header->menuButton;
    x = header->x() + button.x() + MenuButton::SIZE * sy / 2;
    headerBottom = header->y() + header->headerHeight();
  }
  // The pivot is the panel's top right corner, so this is where that corner goes. At scale 1, with
  // the header at 0 and no status bar, the top lies at 107 - 41 = 66. The place is worked out
  // again at each opening and after a change of text size.
  panel_->setPosition(x, headerBottom - PANEL_ABOVE_HEADER_EDGE * sy);
  // The promoted apps take what the open panel leaves below it.
  if (share_) share_->fitBelow(panel_->y() + PANEL_HEIGHT * sy);
}

void MainMenu::addRow(float y, const std::string& labelId, const std::string& left,
                      const std::string& leftLabel, const std::string& right,
                      const std::string& rightLabel) {
  ChatTypePtr type = game_.activeChatType();
  const uint32_t textColor = type ? type->color("menu_text") : 0xE6ECF5;
  // The label's box is 172 - 28 - 8 = 136 wide and so ends 8 units before the left switch.
  auto label = panel_->addChild(std::make_shared<fw::TextField>(
      SWITCH_X - MARGIN - 8, 0, app.transl(labelId), "HelvLt", LABEL_SIZE, textColor));
  label->setPosition(MARGIN, y);
  label->setTouchable(false);
  // The row's top is kept beside the label, because applyTextSize() moves the label and must
  // centre it from the row each time.
  rowLabels_.push_back({label.get(), y});
  float x = SWITCH_X;
  for (const auto& [name, text] : {std::pair{left, leftLabel}, std::pair{right, rightLabel}}) {
    auto button = panel_->addChild(std::make_shared<fw::Button>(nullptr, text));
    button->setName(name);
    button->setSize(SWITCH_W, SWITCH_H);
    button->setScale9Corner(21);
    button->labelField().setFontName("HelvBd");
    button->labelField().setFontSize(21);
    button->setPosition(x, y);
    // The handler needs its own copy of the name: it runs long after this loop, and a structured
    // binding cannot be captured before C++20.
    const std::string pressed = name;
    button->addEventListener(fw::Button::TRIGGERED,
                             lifetime.wrap([this, pressed](fw::Event&) { pressSwitch(pressed); }));
    // The button has neither skin nor label colour yet; setButtons() gives it both, which is why
    // buildView() ends with that call.
    switches_[name] = Switch{button, false};
    x += SWITCH_W + 2;
  }
}

void MainMenu::addCycleRow(float y, const std::string& labelId, const std::string& name) {
  // addRow() makes two buttons in any case. The second is taken out of the panel and the map
  // again, and the first is widened to 2 * 76 + 2 = 154, the span of a pair. Its label is written
  // by setButtons().
  addRow(y, labelId, name, "", "", "");
  // One wide button in place of the pair; each press takes the next step.
  auto it = switches_.find("");
  if (it != switches_.end()) {
    panel_->removeChild(it->second.button.get());
    switches_.erase(it);
  }
  switches_[name].button->setSize(2 * SWITCH_W + 2, SWITCH_H);
}

// The whole row is one button. row is its name, its key in links_ and the word openLink() decides
// by; labelId only selects the text.
void MainMenu::addLink(float y, const std::string& row, const std::string& labelId) {
  ChatTypePtr type = game_.activeChatType();
  auto button =
      panel_->addChild(std::make_shared<fw::Button>(nullptr, app.transl(labelId) + "  ›"));
  button->setName(row);
  button->setSize(PANEL_WIDTH - 2 * MARGIN, ROW_HEIGHT);
  button->setDownScale(0.98f);
  fw::TextField& label = button->labelField();
  label.setFontName("HelvLt");
  label.setFontSize(LABEL_SIZE);
  label.setColor(type ? type->color("menu_text") : 0xE6ECF5);
  label.setAlign(fw::TextAlign::Left);
  button->setPosition(MARGIN, y);
  button->addEventListener(fw::Button::TRIGGERED,
                           lifetime.wrap([this, row](fw::Event&) { openLink(row); }));
  links_[row] = button;
}

void MainMenu::applyTextSize() {
  // The panel is scaled as a whole, so its type sizes are design units times the text size.
  const float scale = static_cast<float>(app.textScale());
  if (title_) {
    title_->setFontSize(TITLE_SIZE * scale);
    // The title may use the 58 units from its top down to the first row.
    fitText(*title_, title_->boxWidth(), FIRST_ROW_Y - TITLE_Y);
  }
  // The switches' labels grow together, as far as the longest of them still fits its column;
  // none is ever smaller than at the design's size.
  std::vector<float> designFit;
  // Each label is measured twice, from the design size and from the scaled one, and common ends as
  // the smallest scaled result. At text size 150 the start is 37.5. If one long label fits at 22
  // but not at 22.5, its results are 22 and 21.5, so common is 21.5; that label then gets 22 and
  // those that fit at the design size get 25. If the tightest label still fits at 29.5, all get
  // 29.5.
  float common = LABEL_SIZE * scale;
  for (const RowLabel& row : rowLabels_) {
    row.field->setFontSize(LABEL_SIZE);
    fitText(*row.field, row.field->boxWidth(), ROW_HEIGHT);
    designFit.push_back(row.field->fontSize());
    row.field->setFontSize(LABEL_SIZE * scale);
    fitText(*row.field, row.field->boxWidth(), ROW_HEIGHT);
    common = std::min(common, row.field->fontSize());
  }
  for (size_t i = 0; i < rowLabels_.size(); ++i) {
    const RowLabel& row = rowLabels_[i];
    row.field->setFontSize(std::max(designFit[i], common));
    // Centred only now, because the height depends on the final font size.
    row.field->setY(row.y + (SWITCH_H - row.field->textHeight()) / 2);
  }
  for (auto& [name, button] : links_) {
    fw::TextField& label = button->labelField();
    label.setFontSize(LABEL_SIZE * scale);
    // Dividing by scaleX() takes the button's own scale out of its width, so setting the size
    // again does not shrink the row.
    fitText(label, button->width() / button->scaleX(), ROW_HEIGHT);
    button->setSize(button->width() / button->scaleX(), ROW_HEIGHT);  // centres the label again
  }
}

// Keeps the flag that isSelected() reports in step with the skin and the label colour; change the
// look of a switch through here only.
void MainMenu::showSwitch(Switch& item, bool selected) {
  item.selected = selected;
  ChatTypePtr type = game_.activeChatType();
  item.button->setUpSkin(
      app.assets().getTexture(selected ? "mainmenu_btn_on" : "mainmenu_btn_off"));
  item.button->labelField().setColor(
      type ? type->color(selected ? "menu_button_active" : "menu_button_inactive")
           : (selected ? 0xFFFFFF : 0x6B7FA6));
}

void MainMenu::setButtons() {
  SettingsModel* settings = game_.settingsModel();
  // Before the view is built and after dropView() there is nothing to light.
  if (!settings || switches_.empty()) return;
  const bool soundOn = settings->getSettingInt("sound") == 1;
  const bool german = settings->getSettingText("language") == "de";
  // Only the exact value "authorized" counts as on; an unanswered or refused permission shows as
  // off. In the same way each language other than "de" lights the English half.
  const bool pushOn = settings->getSettingText("push_auth") == "authorized";
  const bool saving = settings->getSettingInt("batterysave") == 1;
  const std::pair<const char*, bool> looks[] = {
      {"sound_on", soundOn},      {"sound_off", !soundOn},     {"lang_de", german},
      {"lang_en", !german},       {"push_on", pushOn},         {"push_off", !pushOn},
      {"batterysave_on", saving}, {"batterysave_off", !saving}};
  for (const auto& [name, selected] : looks) {
    auto it = switches_.find(name);
    if (it != switches_.end()) showSwitch(it->second, selected);
  }
  // These switches read a second store. Without it they keep the look they have.
  if (PlayerOptionsModel* options = game_.playerOptions()) {
    const bool less = options->get(PlayerOptionsModel::REDUCED_MOTION) != 0;
    const bool quiet = options->quietHours();
    const std::pair<const char*, bool> comfort[] = {{"lessmotion_on", less},
                                                    {"lessmotion_off", !less},
                                                    {"quiethours_on", quiet},
                                                    {"quiethours_off", !quiet}};
    for (const auto& [name, selected] : comfort) {
      auto it = switches_.find(name);
      if (it != switches_.end()) showSwitch(it->second, selected);
    }
    auto size = switches_.find("textsize");
    if (size != switches_.end()) {
      // The text size button has no opposite half, so it is shown as selected throughout, with the
      // current value as its label, such as "125 %".
      showSwitch(size->second, true);
      size->second.button->setLabel(std::to_string(options->get(PlayerOptionsModel::TEXT_SIZE)) +
                                    " %");
    }
  }
}

bool MainMenu::isSelected(const std::string& switchName) const {
  auto it = switches_.find(switchName);
  return it != switches_.end() && it->second.selected;
}

// Null for an unknown name and while no view is built. The pointer is not owning and should not be
// kept beyond dropView().
fw::Button* MainMenu::switchButton(const std::string& name) const {
  auto it = switches_.find(name);
  return it == switches_.end() ? nullptr : it->second.button.get();
}

fw::Button* MainMenu::linkRow(const std::string& row) const {
  auto it = links_.find(row);
  return it == links_.end() ? nullptr : it->second.get();
}

void MainMenu::pressSwitch(const std::string& name) {
  SettingsModel* settings = game_.settingsModel();
  if (!settings) return;
  // Asked before the setting changes, so the click follows the sound state from before the press.
  if (game_.isSoundActive()) app.assets().playSound("click");
  if (name == "sound_on" || name == "sound_off") {
    // One switch for both: the story's sounds and the music.
    const int on = name == "sound_on" ? 1 : 0;
    settings->setSetting("sound", on);
    settings->setSetting("music", on);
    if (on) {
      game_.startChatSounds();
      game_.startMusic();
    } else {
      game_.pauseChatSounds();
      game_.stopMusic();
    }
  } else if (name == "lang_de" || name == "lang_en") {
    const std::string language = name == "lang_de" ? "de" : "en";
    // A press on the language already in use must not reload the game.
    if (settings->getSettingText("language") != language) {
      settings->setSetting("language", language);
      // Later: the reload drops this menu, whose button is still being pressed.
      game_.reloadSoon();
      return;
    }
  } else if (name == "push_on") {
    // Asks only while the permission is missing. The answer arrives in the callback, which saves
    // it and lights the switches again; until then the call at the end of this function shows the
    // stored state.
    if (settings->getSettingText("push_auth") != "authorized") {
      game_.showPopup(app.transl("push_popup_content"), app.transl("push_popup_title"), "choice",
                      lifetime.wrap([this](bool yes) {
                        game_.savePushPermission(yes);
                        setButtons();
                      }));
    }
  } else if (name == "push_off") {
    game_.savePushPermission(false);  // also withdraws the reminders scheduled already
  } else if (name == "batterysave_on" || name == "batterysave_off") {
    const int saving = name == "batterysave_on" ? 1 : 0;
    // Listeners are told about a real change only, not about a second press on the lit half.
    if (settings->getSettingInt("batterysave") != saving) {
      settings->setSetting("batterysave", saving);
      // The background keeps still while "less motion" asks for it.
      if (saving || !game_.reducedMotion()) announceStillness(saving != 0);
    }
  } else {
    // The names left over belong to the comfort options; the setButtons() below serves them too.
    pressComfortSwitch(name);
  }
  setButtons();
}

// Battery saving and "less motion" share this one pair of events. They go out on the menu and on
// the game, so a listener on either object hears them.
void MainMenu::announceStillness(bool still) {
  const char* event = still ? BATTERYSAVE_ACTIVATE : BATTERYSAVE_DEACTIVATE;
  dispatchEventWith(event);
  game_.dispatchEventWith(event);
}

void MainMenu::pressComfortSwitch(const std::string& name) {
  PlayerOptionsModel* options = game_.playerOptions();
  SettingsModel* settings = game_.settingsModel();
  if (!options || !settings) return;
  if (name == "textsize") {
    const int64_t size = options->get(PlayerOptionsModel::TEXT_SIZE);
    // Steps from 100 to 125 to 150 and back to 100. Other stored values join the cycle: 110 goes
    // to 125, 130 to 150 and 160 to 100.
    options->set(PlayerOptionsModel::TEXT_SIZE, size >= 150 ? 100 : size >= 125 ? 150 : 125);
    applyTextSize();
    placePanel();  // the headline below follows the size too
  } else if (name == "lessmotion_on" || name == "lessmotion_off") {
    const bool less = name == "lessmotion_on";
    // Together with the battery switch this keeps one rule: the background is released only when
    // both options are off. Turning "less motion" off while battery saving is on stores the option
    // but announces nothing.
    if (game_.reducedMotion() != less) {
      options->set(PlayerOptionsModel::REDUCED_MOTION, less ? 1 : 0);
      // Battery saving already holds the background still.
      if (settings->getSettingInt("batterysave") == 0) announceStillness(less);
    }
  } else if (name == "quiethours_on" || name == "quiethours_off") {
    options->set(PlayerOptionsModel::QUIET_HOURS, name == "quiethours_on" ? 1 : 0);
  }
}

void MainMenu::openLink(const std::string& row) {
  SettingsModel* settings = game_.settingsModel();
  // Without settings the English pages are opened.
  const bool german = settings && settings->getSettingText("language") == "de";
  Config& config = Config::getInstance();
  if (row == "news") {
    game_.openUrl(german ? config.WEB_PAGE_DE : config.WEB_PAGE_EN);
  } else if (row == "games") {
    game_.openUrl(german ? config.OTHER_GAME_PAGE_DE : config.OTHER_GAME_PAGE_EN);
  } else if (row == "support") {
    game_.openUrl(config.contactPage(german));
  } else if (row == "progress") {
    exportProgress();
  }
}

void MainMenu::exportProgress() {
  const std::string path = fw::files::join(game_.storageDir(), ProgressTransfer::FILE_NAME);
  // The callback holds its own copy of path, since this function may have returned by the time the
  // result comes. Success shows the file's place, failure the message of the result.
  ProgressTransfer::exportToFile(
      game_.db(), path, app.loop().clock().epochMs(),
      lifetime.wrap([this, path](const ProgressTransfer::Result& result) {
        if (result.ok) {
          game_.showPopup(app.transl("progress_saved_text") + "\n\n" + path,
                          app.transl("progress_saved_title"), "info", {});
        } else {
          game_.showPopup(app.transl("progress_failed_text") + "\n\n" + result.message,
                          app.transl("progress_failed_title"), "info", {});
        }
      }));
}

void MainMenu::toggle() {
  // open_ changes at the start of an animation, so a tap during the closing fade opens the menu
  // again.
  if (open_) {
    close();
  } else {
    open();
  }
}

void MainMenu::open() {
  if (!panel_) return;
  open_ = true;
  const float sy = static_cast<float>(app.stageScaleY());
  fw::Juggler& juggler = app.juggler();
  // Tweens left from a close() still under way would pull the same alphas back to 0. The casts
  // give the four pointers one common type for the list.
  for (const void* target :
       {static_cast<const void*>(dim_.get()), static_cast<const void*>(panel_.get()),
        static_cast<const void*>(share_.get()), static_cast<const void*>(this)}) {
    juggler.removeTweens(target);
  }
  // Settings may have changed and the header may have moved while the menu was closed, so look and
  // place are refreshed before it is seen.
  setButtons();
  placePanel();
  setVisible(true);
  dim_->setAlpha(0);
  juggler.add(
      fw::Tween(dim_, 0.2)
          .animate(dim_.get(), &fw::DisplayObject::alpha, &fw::DisplayObject::setAlpha, DIM_ALPHA)
          .setGuard(lifetime));
  // With less motion the panel fades in at its size instead of growing out of the button.
  panel_->setScale(lessMotion() ? sy : 0);
  panel_->setAlpha(0);
  fw::Sprite* panel = panel_.get();
  // The scale ends at sy, not 1, because the panel's content is in design units. With less motion
  // it already starts there, so the same tween changes only the alpha.
  juggler.add(fw::Tween(panel_, 0.2)
                  .animate(panel, &fw::DisplayObject::scaleX, &fw::DisplayObject::setScaleX, sy)
                  .animate(panel, &fw::DisplayObject::scaleY, &fw::DisplayObject::setScaleY, sy)
                  .animate(panel, &fw::DisplayObject::alpha, &fw::DisplayObject::setAlpha, 1.0f)
                  .setGuard(lifetime));
  share_->setAlpha(0);
  // The delay equals the panel's 0.2 s, so the promoted apps appear once the panel stands, from
  // 0.2 s to 0.5 s.
  juggler.add(
      fw::Tween(share_, 0.3)
          .setDelay(0.2)
          .animate(share_.get(), &fw::DisplayObject::alpha, &fw::DisplayObject::setAlpha, 1.0f)
          .setGuard(lifetime));
}

void MainMenu::close() {
  if (!panel_) return;
  open_ = false;
  fw::Juggler& juggler = app.juggler();
  for (const void* target :
       {static_cast<const void*>(dim_.get()), static_cast<const void*>(panel_.get()),
        static_cast<const void*>(share_.get())}) {
    juggler.removeTweens(target);
  }
  juggler.add(
      fw::Tween(dim_, 0.2)
          .animate(dim_.get(), &fw::DisplayObject::alpha, &fw::DisplayObject::setAlpha, 0.0f)
          .setGuard(lifetime));
  juggler.add(
      fw::Tween(share_, 0.2)
          .animate(share_.get(), &fw::DisplayObject::alpha, &fw::DisplayObject::setAlpha, 0.0f)
          .setGuard(lifetime));
  // The panel's fade is the longest of the three, 0.3 s against 0.2 s, so the menu is hidden only
  // after the other two have ended.
  juggler.add(
      fw::Tween(panel_, 0.3)
          .animate(panel_.get(), &fw::DisplayObject::alpha, &fw::DisplayObject::setAlpha, 0.0f)
          .setGuard(lifetime)
          .onComplete([this] {
            // Checked again at the end, so that a menu reopened in the meantime stays visible.
            if (!open_) setVisible(false);
          }));
}

}  // namespace vedra
