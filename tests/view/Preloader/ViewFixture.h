#pragma once
// A headless display on the real loop with the game's first assets (fonts, trans pictures and
// the two loading animations from the art build) in a real asset manager, and a view host that
// hands them to the views.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/controls/StageJuggler.h"
#include "framework/core/EventLoop.h"
#include "framework/platform/Display.h"
#include "utils/AssetManager.h"
#include "view/ViewHost.h"

class TestViewHost : public vedra::ViewHost {
 public:
  TestViewHost(fw::EventLoop& loop, fw::Stage& stage, vedra::AssetManager& assets)
      : loop_(loop), stage_(stage), assets_(assets) {}
  std::string transl(const std::string& key) override { return key; }
  vedra::AssetManager& assets() override { return assets_; }
  fw::EventLoop& loop() override { return loop_; }
  fw::Juggler& juggler() override { return fw::StageJuggler::of(stage_); }
  double stageScaleX() const override { return scaleX; }
  double stageScaleY() const override { return scaleY; }
  void log(std::string_view line, fw::LogLevel level) override { fw::Log::write(level, line); }

  double scaleX = 1;
  double scaleY = 1;

 private:
  fw::EventLoop& loop_;
  fw::Stage& stage_;
  vedra::AssetManager& assets_;
};

class ViewFixture : public ::testing::Test {
 protected:
  ViewFixture() {
    assets.setInstallDir(std::string(VEDRA_TEST_ASSETS_DIR) + "/..");
    assets.enqueue("assets/fonts/bitmap/");
    assets.enqueue(std::vector<std::string>{"assets/graphics/content/main/trans.png",
                                            "assets/graphics/content/main/trans2.png"});
    assets.enqueue("assets/animations/loading/");
    assets.enqueue("assets/animations/preloading/");
    bool loaded = false;
    assets.loadQueue([&](double v) { loaded = v == 1; });
    EXPECT_TRUE(loop.runUntil([&] { return loaded; }));
  }
  fw::Stage& stage() { return display->stage(); }
  // Lets the real loop run (frames included) for about ms.
  void run(int ms) {
    loop.runUntil([] { return false; }, ms);
  }

  static fw::DisplayOptions headless() {
    fw::DisplayOptions options;
    options.headless = true;
    return options;
  }

  fw::EventLoop loop;
  std::unique_ptr<fw::Display> display = std::make_unique<fw::Display>(loop, headless());
  vedra::AssetManager assets{loop, nullptr, nullptr};
  TestViewHost host{loop, display->stage(), assets};
};
