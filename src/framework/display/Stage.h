#pragma once
// The root of the display tree: its size, the frame cycle, and input.
//
// Size: the design stage is 640 x 1136 units; the window has its real size in pixels.
// StageFit::Contain scales the design stage uniformly to fit the window and centres it (stage
// units are design units); StageFit::Pixels makes one unit one window pixel, so the stage is as
// large as the window and views scale design values by scaleX()/scaleY() themselves.
//
// Frames: a change to any object on the stage marks it dirty and asks the loop for a frame. A
// frame runs the tickers (the juggler among them) and then draws, but only when something
// changed: a frame that changes nothing draws nothing. While a ticker returns true the loop
// keeps sending frames. On a renderer that keeps its pixels, a frame redraws only the areas
// where its draws differ from the last frame's (see DrawList); a change that alters no pixel
// draws nothing at all.
//
// Input: the platform (SdlEventSource) or a test calls handleTouch/handleWheel/handleKey/
// handleTextInput with stage coordinates; see Touch.h for how touches travel.
// Used only on the UI thread.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/EventLoop.h"
#include "framework/display/DrawList.h"
#include "framework/display/KeyEvent.h"
#include "framework/display/Painter.h"
#include "framework/display/Sprite.h"
#include "framework/display/Texture.h"
#include "framework/display/Touch.h"

namespace fw {

class Renderer;

enum class StageFit { Contain, Pixels };

class Stage : public Sprite {
 public:
  static constexpr float DESIGN_WIDTH = 640;
  static constexpr float DESIGN_HEIGHT = 1136;
  static constexpr int MAX_WINDOW_SIZE = 8192;  // per side; larger sizes are clamped
  static constexpr const char* FOCUS_IN = "focusIn";
  static constexpr const char* FOCUS_OUT = "focusOut";
  static constexpr const char* RESIZE = "resize";  // on the stage after the window size changed

  using Ticker = std::function<bool(int64_t dtMs)>;
  using TickerId = uint64_t;
  using TextInputHandler = std::function<void(bool active, const Rect& windowArea)>;

  // A stage drawing into nothing until setRenderer(); it becomes loop's frame handler (loop may
  // be nullptr for benchmarks that call frame() themselves).
  static std::shared_ptr<Stage> create(EventLoop* loop, int windowWidth = 640,
                                       int windowHeight = 1136, StageFit fit = StageFit::Contain);
  explicit Stage(EventLoop* loop);
  ~Stage() override;

  EventLoop* loop() const { return loop_; }

  // --- size
  // Zero, negative or huge sizes are clamped to 1..MAX_WINDOW_SIZE with a log line.
  void setWindowSize(int width, int height);
  int windowWidth() const { return windowWidth_; }
  int windowHeight() const { return windowHeight_; }
  void setFit(StageFit fit);
  StageFit fit() const { return fit_; }
  float stageWidth() const;                               // units
  float stageHeight() const;                              // units
  float contentScale() const { return contentScale_; }    // window pixels per unit
  Point contentOffset() const { return contentOffset_; }  // the stage origin in the window
  // The window against the design stage: windowWidth / 640 and windowHeight / 1136.
  float scaleX() const { return windowWidth_ / DESIGN_WIDTH; }
  float scaleY() const { return windowHeight_ / DESIGN_HEIGHT; }
  Point windowToStage(Point windowPixels) const;
  Point stageToWindow(Point stagePoint) const;
  uint32_t color() const { return color_; }  // 0xRRGGBB behind everything
  void setColor(uint32_t rgb);

  // --- frames
  TickerId addTicker(Ticker ticker);
  void removeTicker(TickerId id);
  // For a ticker that got work while no frames run (a tween added when idle).
  void requestFrame();
  bool needsRedraw() const { return dirty_; }
  void setRenderer(Renderer* renderer);
  Renderer* renderer() const { return renderer_; }
  // Has the renderer make its copy of a picture now (see Renderer::prepare); without a
  // renderer this does nothing.
  void prepare(const std::shared_ptr<Texture>& texture);
  // One frame: tickers, then drawing if needed. Returns whether a ticker wants more frames.
  bool frame(int64_t dtMs);
  // Runs fn once at the end of the next frame, after its drawing (if it drew); a frame is
  // asked for. What the first picture of a screen does not need can wait for it.
  void afterNextFrame(std::function<void()> fn);
  // Draws the whole output now, whether needed or not (screenshots). Nothing without a renderer.
  void draw();
  // Frames that sent pixels to the renderer (whole or in part).
  uint64_t framesRendered() const { return framesRendered_; }
  // The areas (output pixels) the last drawn frame redrew; empty when it redrew everything.
  const std::vector<Rect>& lastFrameAreas() const { return lastAreas_; }
  const FrameStats& lastFrameStats() const { return stats_; }

  // --- input, in stage coordinates; timestamps come from the loop's clock
  void handleTouch(int id, TouchPhase phase, Point stagePoint);
  void handleWheel(float deltaX, float deltaY, Point stagePoint);
  void handleKey(KeyEvent event);  // dispatched on the focus (or the stage)
  // Sees every key before the focus does; a key it returns true for goes no further. The
  // application routes its own keys here (a dialog's Enter before a text field's).
  void setKeyFilter(std::function<bool(KeyEvent&)> filter) { keyFilter_ = std::move(filter); }
  void handleTextInput(const std::string& text);
  // Ends every touch in progress with Cancelled (the app went to the background).
  void cancelTouches();

  // The object hit at a stage point: the stage itself when nothing else is.
  DisplayObject* hitTestStage(Point stagePoint);
  // From now on the touch's events start at receiver (see Touch.h). Ignored for a touch that
  // is not in progress or a receiver not on this stage.
  void captureTouch(int id, const std::shared_ptr<DisplayObject>& receiver);
  std::shared_ptr<DisplayObject> touchReceiver(int id) const;
  bool isTouchActive(int id) const { return touches_.count(id) != 0; }

  // --- focus and text input
  // The object that gets keys and text; "focusOut" / "focusIn" go to the old and the new one.
  // nullptr clears it. An object that leaves the stage loses the focus.
  void setFocus(const std::shared_ptr<DisplayObject>& object);
  std::shared_ptr<DisplayObject> focus() const { return focus_.lock(); }
  // Turns the system's text input (on-screen keyboard, input methods) on; area is where the
  // text is edited, in stage units, so the keyboard can keep it visible.
  void startTextInput(const Rect& area);
  void stopTextInput();
  bool textInputActive() const { return textInputActive_; }
  // The platform's side of startTextInput/stopTextInput.
  void setTextInputHandler(TextInputHandler handler) { textInputHandler_ = std::move(handler); }

  // Called by objects on this stage when they change.
  void markDirty();
  // Called while a subtree leaves the stage, to drop focus and touch receivers inside it.
  void forgetObject(const DisplayObject* object);

 private:
  struct TouchState {
    std::weak_ptr<DisplayObject> receiver;
    std::weak_ptr<DisplayObject> target;
    Point start;
    Point last;
  };
  void updateFit();
  void sendTouch(const std::shared_ptr<DisplayObject>& receiver, Touch touch);
  std::shared_ptr<DisplayObject> sharedOf(DisplayObject* object);
  void render(bool whole);

  EventLoop* loop_;
  int windowWidth_ = 640;
  int windowHeight_ = 1136;
  StageFit fit_ = StageFit::Contain;
  float contentScale_ = 1;
  Point contentOffset_;
  uint32_t color_ = 0x000000;

  std::map<TickerId, Ticker> tickers_;
  TickerId nextTicker_ = 1;
  std::vector<std::function<void()>> afterFrame_;
  bool dirty_ = true;
  bool inTickers_ = false;
  Renderer* renderer_ = nullptr;
  uint64_t framesRendered_ = 0;
  FrameStats stats_;
  DrawList frames_[2];  // this frame's draws and the last drawn one's
  int lastFrame_ = -1;  // index of the last drawn one, -1: none on this renderer
  std::vector<Rect> lastAreas_;

  std::map<int, TouchState> touches_;
  std::weak_ptr<DisplayObject> hover_;
  Point hoverLast_;
  std::weak_ptr<DisplayObject> focus_;
  std::function<bool(KeyEvent&)> keyFilter_;
  bool textInputActive_ = false;
  TextInputHandler textInputHandler_;
};

}  // namespace fw
