#pragma once
// The one popup of the app, in the top layer: a title, a text and either one button ("info") or
// two ("choice"). Hidden while nothing is asked; a new question replaces an open one, whose
// callback then never runs.
#include <functional>
#include <memory>
#include <string>

#include "control/IPopup.h"
#include "view/MainView.h"

namespace vedra {

class Popup : public MainView, public IPopup {
 public:
  using Answer = std::function<void(bool)>;
  using MainView::MainView;

  void show(const std::string& text, const std::string& title, const std::string& mode,
            Answer callback) override;
  void close(bool answer);
  bool isOpen() const { return open_; }
  const std::string& text() const { return text_; }
  const std::string& title() const { return title_; }

 protected:
  void buildView() override;

 private:
  void layout();
  std::string text_;
  std::string title_;
  std::string mode_ = "info";
  Answer callback_;
  bool open_ = false;
  int shown_ = 0;  // questions asked so far; an answer belongs to one of them
};

}  // namespace vedra
