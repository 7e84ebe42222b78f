// The platform side: a headless display, SDL events turned into stage input, and waking the
// loop from another thread. (Kept with the display tests: the platform is their SDL end.)
#include "framework/platform/SdlEventSource.h"

#include <gtest/gtest.h>

#include <SDL_image.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/display/KeyEvent.h"
#include "framework/display/Quad.h"
#include "framework/display/TouchEvent.h"
#include "framework/display/WheelEvent.h"
#include "framework/platform/Display.h"

namespace fw {
namespace {

// Runs a real Display without a window and pushes hand-made SDL events straight into its event
// source, so what reaches the stage can be checked without any input device. The display is 320 x
// 568 pixels against a 640 x 1136 stage, so positions double on the way in and halve on the way
// out to a screenshot. The tests cover drawing, input, background changes and quitting through
// that one display, and the last one runs the loop itself to see a post from another thread end
// it.
class HeadlessDisplay : public ::testing::Test {
 protected:
  HeadlessDisplay() {
    DisplayOptions options;
    options.headless = true;
    options.width = 320;  // half the design stage: one unit is half a pixel
    options.height = 568;
    display_ = std::make_unique<Display>(loop_, options);
  }
  Stage& stage() { return display_->stage(); }
  void feed(SDL_Event event) { display_->events()->handle(event); }
  static SDL_Event mouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    // SDL_Event is a union, so only the member that the type selects is filled in.
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = x, e.motion.y = y;
      e.motion.state = 0;
    } else {
      e.button.x = x, e.button.y = y;
      e.button.button = SDL_BUTTON_LEFT;
    }
    return e;
  }

  // Declared before display_, which is built on this loop: members are destroyed in reverse order,
  // so the loop outlives the display.
  EventLoop loop_;
  std::unique_ptr<Display> display_;
};

TEST_F(HeadlessDisplay, DrawsOffscreenAndWritesAScreenshot) {
  ASSERT_TRUE(display_->ok());
  EXPECT_EQ(display_->window()->sdlWindow(), nullptr);  // no window at all
  auto quad = stage().addChild(std::make_shared<Quad>(320, 568, 0x00FF00));
  quad->setPosition(320, 0);  // the right half of the design stage
  std::string path = std::string(::testing::TempDir()) + "/vedra-shot.png";
  ASSERT_TRUE(display_->screenshot(path));
  SDL_Surface* shot = IMG_Load(path.c_str());
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(shot->w, 320);
  // The loaded surface's pixel layout depends on the file, so it is converted to a known 32-bit
  // one before pixels are read as integers.
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(shot, SDL_PIXELFORMAT_ARGB8888, 0);
  auto at = [&](int x, int y) {
    // The pitch counts bytes, so the row is found on a byte pointer and only then indexed by
    // pixel; the mask drops alpha.
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(argb->pixels) + y * argb->pitch)[x] &
           0xFFFFFF;
  };
  // The quad starts at stage x 320, which is pixel 160: x 200 falls inside it and x 100 on the
  // bare background.
  EXPECT_EQ(at(200, 100), 0x00FF00u);
  EXPECT_EQ(at(100, 100), 0x000000u);
  SDL_FreeSurface(argb);
  SDL_FreeSurface(shot);
  std::remove(path.c_str());

  display_->resize(0, 0);  // clamped, never a crash
  EXPECT_EQ(stage().windowWidth(), 1);
  EXPECT_TRUE(display_->screenshot(path));
  std::remove(path.c_str());
}

TEST_F(HeadlessDisplay, MouseFingersWheelAndKeysBecomeStageInput) {
  auto target = stage().addChild(std::make_shared<Quad>(200, 200));
  std::vector<std::string> seen;
  target->addTouchListener([&](TouchEvent& e) {
    seen.push_back(std::to_string(e.touch.id) + "@" + std::to_string(int(e.touch.global.x)) + "," +
                   std::to_string(int(e.touch.global.y)));
  });
  target->addWheelListener(
      [&](WheelEvent& e) { seen.push_back("wheel " + std::to_string(int(e.deltaY))); });
  target->addKeyListener(KeyEvent::KEY_DOWN, [&](KeyEvent& e) {
    seen.push_back(e.key == Key::Backspace ? "backspace" : "other key");
  });
  feed(mouse(SDL_MOUSEBUTTONDOWN, 10, 20));  // window pixels: twice as many stage units
  feed(mouse(SDL_MOUSEMOTION, 30, 40));
  feed(mouse(SDL_MOUSEBUTTONUP, 30, 40));
  SDL_Event finger{};
  finger.type = SDL_FINGERDOWN;
  // Finger positions are fractions of the window: 0.25 * 320 = 80 and 0.125 * 568 = 71 pixels,
  // doubled to 160,142 on the stage. SDL's id 77 comes out as touch id 1, while the mouse has id
  // 0.
  finger.tfinger.fingerId = 77;
  finger.tfinger.x = 0.25f;
  finger.tfinger.y = 0.125f;
  feed(finger);
  finger.type = SDL_FINGERUP;
  feed(finger);
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.preciseY = 3;
  // The wheel goes to what lies under the pointer; 5,5 is 10,10 on the stage, inside the target.
  wheel.wheel.mouseX = 5, wheel.wheel.mouseY = 5;
  feed(wheel);
  // The key event carries no position, so the target is given the focus before it is fed.
  stage().setFocus(target);
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_BACKSPACE;
  feed(key);
  EXPECT_EQ(seen, (std::vector<std::string>{"0@20,40", "0@60,80", "0@60,80", "1@160,142",
                                            "1@160,142", "wheel 3", "backspace"}));
}

TEST_F(HeadlessDisplay, BackgroundAndForegroundAreReportedOncePerChange) {
  std::vector<std::string> seen;
  SdlEventSource::Callbacks callbacks;
  callbacks.onBackground = [&] { seen.push_back("background"); };
  callbacks.onForeground = [&] { seen.push_back("foreground"); };
  display_->events()->setCallbacks(callbacks);
  auto window = [](Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
  };
  SDL_Event app{};
  app.type = SDL_APP_WILLENTERBACKGROUND;
  // Three signals for the same change arrive in a row and must give a single "background"; the two
  // that end it further down likewise give one "foreground".
  feed(window(SDL_WINDOWEVENT_MINIMIZED));
  feed(window(SDL_WINDOWEVENT_FOCUS_LOST));
  feed(app);
  feed(window(SDL_WINDOWEVENT_FOCUS_GAINED));  // still minimised
  feed(window(SDL_WINDOWEVENT_RESTORED));
  app.type = SDL_APP_DIDENTERFOREGROUND;
  feed(app);
  EXPECT_EQ(seen, (std::vector<std::string>{"background", "foreground"}));

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  feed(quit);
  EXPECT_TRUE(loop_.quitting());
}

TEST_F(HeadlessDisplay, AWorkerThreadWakesTheSleepingLoop) {
  // Nothing is due: the loop sleeps until the post arrives (the test would time out otherwise).
  std::thread worker([this] {
    // The delay gives run() time to fall asleep first, so that the post has to wake it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The quit is posted, so it runs on the loop's own thread, and its code 7 becomes the result
    // of run().
    loop_.post([this] { loop_.quit(7); });
  });
  EXPECT_EQ(loop_.run(), 7);
  worker.join();
}

}  // namespace
}  // namespace fw
