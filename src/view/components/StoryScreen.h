#pragma once
// What the two game-over screens share: built on their first show once their pictures are
// there (loaded when needed), reused for later game overs of the run, opened with a fade-in
// unless already open, and faded out when the player leaves them. UI thread only.
#include <functional>
#include <string>

#include "view/MainView.h"

namespace vedra {

class StoryScreen : public MainView {
 public:
  static constexpr double FADE_IN = 0.5;   // s
  static constexpr double FADE_OUT = 0.3;  // s

  // Builds the screen on first use and opens it, unless it is open already.
  void show();
  bool isOpen() const { return open_; }

 protected:
  // texture: the picture the screen waits for, loaded from source (a file or folder).
  StoryScreen(ViewHost& host, const char* name, std::string texture, std::string source);

  // The screen's parts, once its pictures are there.
  virtual void buildScreen() = 0;
  // The screen has begun to fade in: its parts start their own openings.
  virtual void opened() {}
  void buildView() override;
  // Subclasses let go of their own parts first, then call this.
  void dropView() override;

  // Fades out and hides; done runs when it is gone. Nothing while it is not open.
  void leave(std::function<void()> done = {});
  void fadeTo(fw::DisplayObject* part, float alpha, double seconds, double delay = 0);

 private:
  void open();

  std::string texture_;
  std::string source_;
  bool built_ = false;
  double builtTextScale_ = 1;
  bool wanted_ = false;  // show() came before the pictures were there
  bool open_ = false;
};

}  // namespace vedra
