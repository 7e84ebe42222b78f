#pragma once
// The main menu: a small panel that grows out of the header's menu button over the dimmed chat,
// with the switches for sound, language, notifications, battery saving, text size, less motion
// and quiet hours, and the links to the news page, the maker's other game and support; the
// cross-promotion banners fade in below it.
// It also holds the countdown of the contact's running busy wait, which runs whether or not the
// menu is open. One per game, hidden until the player opens it. UI thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "utils/countdown/BusyCountdown.h"
#include "view/MainView.h"

namespace fw {
class Button;
class Image;
class Sprite;
class TextField;
}  // namespace fw

namespace vedra {

class App;
class MainmenuShare;

class MainMenu : public MainView {
 public:
  static constexpr const char* BATTERYSAVE_ACTIVATE = "onBatterysaveActivate";
  static constexpr const char* BATTERYSAVE_DEACTIVATE = "onBatterysaveDeactivate";
  static constexpr float PANEL_WIDTH = 338;  // design units
  static constexpr float PANEL_HEIGHT = 692;
  static constexpr float DIM_ALPHA = 0.8f;

  explicit MainMenu(App& game);
  ~MainMenu() override;

  // Opens the menu when it is hidden, closes it when it shows.
  void toggle();
  bool isOpen() const { return open_; }
  // The looks of the switches from the settings: exactly one of each pair is selected.
  void setButtons();
  // Acts as if the switch button of that name was pressed ("sound_on", "lang_de", ...).
  void pressSwitch(const std::string& name);
  // The link rows: "news", "games", "support", and "progress", which exports the game.
  void openLink(const std::string& row);
  // Writes the progress file to the data folder; the popup says where, or why not.
  void exportProgress();

  // The busy countdown of the contact's waits.
  void setBusyCountdown(int64_t endTimeMs) { countdown_.setBusyCountdown(endTimeMs); }
  int64_t getBusyCountdown() const { return countdown_.getBusyCountdown(); }
  void removeBusyCountdown() { countdown_.removeBusyCountdown(); }
  BusyCountdown& busyCountdown() { return countdown_; }

  // What a test or the key routing looks at.
  bool isSelected(const std::string& switchName) const;
  fw::Button* switchButton(const std::string& name) const;
  fw::Button* linkRow(const std::string& row) const;
  fw::Button* closeButton() const { return close_.get(); }
  fw::Button* dimmingLayer() const { return dim_.get(); }
  fw::Sprite* panel() const { return panel_.get(); }
  MainmenuShare* share() const { return share_.get(); }

 protected:
  void buildView() override;
  void dropView() override;

 private:
  struct Switch {
    std::shared_ptr<fw::Button> button;
    bool selected = false;
  };
  void addRow(float y, const std::string& labelId, const std::string& left,
              const std::string& leftLabel, const std::string& right,
              const std::string& rightLabel);
  // A row with one wide button that steps through its values (the text size).
  void addCycleRow(float y, const std::string& labelId, const std::string& name);
  void pressComfortSwitch(const std::string& name);
  // Tells the background to hold still or move again.
  void announceStillness(bool still);
  void addLink(float y, const std::string& row, const std::string& labelId);
  void showSwitch(Switch& item, bool selected);
  // The panel's labels at the player's text size, each kept inside its row.
  void applyTextSize();
  void placePanel();
  void open();
  void close();

  App& game_;
  BusyCountdown countdown_;
  bool open_ = false;
  std::shared_ptr<fw::Button> dim_;
  std::shared_ptr<MainmenuShare> share_;
  std::shared_ptr<fw::Sprite> panel_;
  std::shared_ptr<fw::Button> close_;
  std::map<std::string, Switch> switches_;
  std::map<std::string, std::shared_ptr<fw::Button>> links_;
  struct RowLabel {
    fw::TextField* field;
    float y;  // the row's top
  };
  std::vector<RowLabel> rowLabels_;
  fw::TextField* title_ = nullptr;
};

}  // namespace vedra
