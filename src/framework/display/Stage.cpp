/*
 * Runs the root of the display tree: it fits the content into the window, produces frames and
 * passes input to the objects below. The loop calls frame(), which runs the tickers, draws if
 * something marked the stage dirty, then makes the calls queued for after the frame. Drawing
 * records the tree into one of two draw lists, and comparing it with the other can limit what the
 * renderer repaints. A touch is hit-tested when it begins and then stays with its receiver unless
 * captureTouch() moves it; keys and text go to the focus, or to the stage without one.
 */
#include "framework/display/Stage.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "framework/core/Log.h"
#include "framework/display/Painter.h"
#include "framework/display/Renderer.h"
#include "framework/display/TextInputEvent.h"
#include "framework/display/TouchEvent.h"
#include "framework/display/WheelEvent.h"

namespace fw {

std::shared_ptr<Stage> Stage::create(EventLoop* loop, int windowWidth, int windowHeight,
                                     StageFit fit) {
  auto stage = std::make_shared<Stage>(loop);
  stage->fit_ = fit;
  stage->setWindowSize(windowWidth, windowHeight);
  if (loop) {
    // The handler holds the stage weakly, so the loop does not keep it alive; once the stage is
    // gone the handler just returns false.
    std::weak_ptr<Stage> weak = stage;
    loop->setFrameHandler(
        [weak](int64_t dtMs) {
          auto s = weak.lock();
          return s ? s->frame(dtMs) : false;
        },
        stage.get());
    loop->requestFrame();
  }
  return stage;
}

Stage::Stage(EventLoop* loop) : loop_(loop) {
  // The stage is its own stage: children added to it join through Sprite::announce(), which does
  // nothing further while stage_ is null.
  stage_ = this;
}

Stage::~Stage() {
  if (loop_) loop_->clearFrameHandler(this);
}

// Sides are clamped to at least 1, so the scale that windowToStage() divides by stays above zero.
// RESIZE goes out after the new fit is in place and carries the clamped size in window pixels, not
// stage units.
void Stage::setWindowSize(int width, int height) {
  auto clampSide = [](int v, const char* what) {
    if (v >= 1 && v <= MAX_WINDOW_SIZE) return v;
    int clamped = std::clamp(v, 1, MAX_WINDOW_SIZE);
    Log::warn(str("Stage: window ", what, " ", v, " is out of range; using ", clamped));
    return clamped;
  };
  width = clampSide(width, "width");
  height = clampSide(height, "height");
  if (width == windowWidth_ && height == windowHeight_ && contentScale_ > 0) {
    // create() sets fit_ without working out the scale, so this is needed even when the size
    // equals the one already held.
    updateFit();
    return;
  }
  windowWidth_ = width;
  windowHeight_ = height;
  updateFit();
  markDirty();
  dispatchEventWith(RESIZE, {{"width", width}, {"height", height}});
}

void Stage::setFit(StageFit fit) {
  if (fit == fit_) return;
  fit_ = fit;
  updateFit();
  markDirty();
}

void Stage::updateFit() {
  if (fit_ == StageFit::Pixels) {
    contentScale_ = 1;
    contentOffset_ = {};
    return;
  }
  // The smaller ratio lets the whole design area fit, and the rest is split evenly on both sides.
  // A window twice as wide and three times as high as the design gets scale 2, no side bars, and
  // half a design height above and below.
  contentScale_ = std::min(windowWidth_ / DESIGN_WIDTH, windowHeight_ / DESIGN_HEIGHT);
  contentOffset_ = {(windowWidth_ - DESIGN_WIDTH * contentScale_) / 2,
                    (windowHeight_ - DESIGN_HEIGHT * contentScale_) / 2};
}

float Stage::stageWidth() const {
  return fit_ == StageFit::Pixels ? static_cast<float>(windowWidth_) : DESIGN_WIDTH;
}

float Stage::stageHeight() const {
  return fit_ == StageFit::Pixels ? static_cast<float>(windowHeight_) : DESIGN_HEIGHT;
}

Point Stage::windowToStage(Point p) const {
  return {(p.x - contentOffset_.x) / contentScale_, (p.y - contentOffset_.y) / contentScale_};
}

Point Stage::stageToWindow(Point p) const {
  return {p.x * contentScale_ + contentOffset_.x, p.y * contentScale_ + contentOffset_.y};
}

void Stage::setColor(uint32_t rgb) {
  if (rgb == color_) return;
  color_ = rgb;
  markDirty();
}

// --- frames

Stage::TickerId Stage::addTicker(Ticker ticker) {
  TickerId id = nextTicker_++;
  tickers_.emplace(id, std::move(ticker));
  requestFrame();
  return id;
}

void Stage::removeTicker(TickerId id) {
  tickers_.erase(id);
}

void Stage::requestFrame() {
  if (loop_) loop_->requestFrame();
}

void Stage::markDirty() {
  // frame() looks at dirty_ once the tickers are done, so a change made by one needs no further
  // frame. Elsewhere only the first change since the last drawing asks for a frame.
  if (inTickers_) {
    dirty_ = true;  // drawn at the end of this frame
    return;
  }
  if (!dirty_) {
    dirty_ = true;
    requestFrame();
  }
}

void Stage::setRenderer(Renderer* renderer) {
  renderer_ = renderer;
  // Without a last frame the next drawing is a full one, as the new renderer has none of the old
  // pixels. Clearing dirty_ first makes markDirty() ask for a frame even if one was already due.
  lastFrame_ = -1;
  dirty_ = false;
  markDirty();
}

bool Stage::frame(int64_t dtMs) {
  bool running = false;
  inTickers_ = true;
  // Tickers may add or remove others while they run, so the ids are collected first. One added
  // meanwhile is not among them and starts with the next frame.
  std::vector<TickerId> ids;
  ids.reserve(tickers_.size());
  for (const auto& entry : tickers_) ids.push_back(entry.first);
  for (TickerId id : ids) {
    auto it = tickers_.find(id);
    if (it == tickers_.end()) continue;  // removed by an earlier ticker
    Ticker ticker = it->second;          // a copy: the ticker may remove itself
    try {
      running |= ticker(dtMs);
    } catch (const std::exception& e) {
      Log::error(str("Stage: a ticker failed: ", e.what()));
    } catch (...) {
      Log::error("Stage: a ticker failed");
    }
  }
  inTickers_ = false;
  if (dirty_) render(false);
  // These calls are made even when nothing was dirty and no drawing took place.
  if (!afterFrame_.empty()) {
    std::vector<std::function<void()>> due;
    due.swap(afterFrame_);  // what these ask for waits for the frame after
    for (auto& fn : due) {
      try {
        fn();
      } catch (const std::exception& e) {
        Log::error(str("Stage: a call after the frame failed: ", e.what()));
      }
    }
  }
  return running;
}

void Stage::afterNextFrame(std::function<void()> fn) {
  if (!fn) return;
  afterFrame_.push_back(std::move(fn));
  requestFrame();
}

void Stage::draw() {
  render(true);
}

void Stage::prepare(const std::shared_ptr<Texture>& texture) {
  if (renderer_ && texture && texture->source()) renderer_->prepare(texture->source().get());
}

void Stage::render(bool whole) {
  // Cleared before painting, so a change made while the tree is being painted marks the stage
  // dirty again instead of being lost.
  dirty_ = false;
  if (!renderer_) return;
  // Takes the list that does not hold the last frame, which must stay intact for the comparison
  // below: -1 gives 0, 0 gives 1, 1 gives 0.
  const int current = lastFrame_ == 0 ? 1 : 0;
  DrawList& list = frames_[current];
  list.start(color_, renderer_->outputWidth(), renderer_->outputHeight());
  Painter painter(list);
  Matrix content{contentScale_, 0, 0, contentScale_, contentOffset_.x, contentOffset_.y};
  painter.setBase(content);
  if (fit_ == StageFit::Contain && (contentOffset_.x > 0.5f || contentOffset_.y > 0.5f)) {
    painter.clipTo({0, 0, DESIGN_WIDTH, DESIGN_HEIGHT});  // letterboxed: keep the bars clear
  }
  // A hidden stage still yields a frame, with the background colour alone. The stage's own alpha
  // is applied inside Sprite::render(), hence the 1 passed to it.
  if (visible() && alpha() > 0) {
    painter.push(transformationMatrix(), *this);
    Sprite::render(painter, 1);
    painter.pop();
  }
  painter.flush();
  list.finish();
  std::vector<Rect> areas;
  // Leaving areas empty means a full replay: for draw(), for the first frame, and for a renderer
  // that does not keep its pixels between frames.
  if (!whole && lastFrame_ >= 0 && renderer_->keepsPixels()) {
    areas = list.changedAreas(frames_[lastFrame_]);
    if (areas.empty()) {
      lastFrame_ = current;  // the same pixels: nothing to send
      return;
    }
    // One area covering the whole output is the same as a full drawing, so it takes that path, and
    // lastAreas_ ends up empty for it too.
    if (areas.size() == 1 &&
        areas[0] == Rect{0, 0, float(list.outputWidth()), float(list.outputHeight())}) {
      areas.clear();
    }
  }
  if (areas.empty()) {
    list.replay(*renderer_);
  } else {
    list.replay(*renderer_, areas);
  }
  renderer_->endFrame();
  lastFrame_ = current;
  lastAreas_ = std::move(areas);
  stats_ = painter.stats();
  ++framesRendered_;
}

// --- input

DisplayObject* Stage::hitTestStage(Point stagePoint) {
  Point local = transformationMatrix().inverted().transform(stagePoint);
  // Where no child is hit the stage itself is the target, so a touch on empty ground still reaches
  // its listeners.
  DisplayObject* hit = Sprite::hitTest(local);
  return hit ? hit : this;
}

std::shared_ptr<DisplayObject> Stage::sharedOf(DisplayObject* object) {
  // Gives null for an object that no shared_ptr owns. The key and text handlers use the result for
  // the stage unchecked, so the stage must be held by one, as create() does.
  return object ? object->weak_from_this().lock() : nullptr;
}

void Stage::sendTouch(const std::shared_ptr<DisplayObject>& receiver, Touch touch) {
  if (!receiver || receiver->stage() != this) return;
  TouchEvent event;
  event.touch = std::move(touch);
  event.target = receiver.get();
  receiver->dispatchBubbling(event);
}

void Stage::handleTouch(int id, TouchPhase phase, Point p) {
  int64_t now = loop_ ? loop_->now() : 0;
  Touch touch;
  touch.id = id;
  touch.phase = phase;
  touch.global = p;
  touch.timestamp = now;

  if (phase == TouchPhase::Hover) {
    auto hit = sharedOf(hitTestStage(p));
    // If the object hovered last is gone, the movement starts afresh at p rather than from the old
    // position.
    touch.previousGlobal = hover_.expired() ? p : hoverLast_;
    touch.startGlobal = p;
    touch.target = hit;
    hover_ = hit;
    hoverLast_ = p;
    sendTouch(hit, touch);
    return;
  }
  if (phase == TouchPhase::Began) {
    if (auto old = touches_.find(id); old != touches_.end()) {
      // The end of the last one was lost (the window lost the mouse): close it first.
      handleTouch(id, TouchPhase::Cancelled, old->second.last);
    }
    auto hit = sharedOf(hitTestStage(p));
    touches_[id] = TouchState{hit, hit, p, p};
    touch.previousGlobal = p;
    touch.startGlobal = p;
    touch.target = hit;
    sendTouch(hit, touch);
    return;
  }
  auto it = touches_.find(id);
  if (it == touches_.end()) return;  // a move or end without its beginning: nothing to tell
  // A copy, because erasing the entry below invalidates the iterator while the touch still needs
  // its start, target and receiver.
  TouchState state = it->second;
  touch.previousGlobal = state.last;
  touch.startGlobal = state.start;
  touch.target = state.target;
  auto receiver = state.receiver.lock();
  if (phase == TouchPhase::Moved) {
    it->second.last = p;
  } else {
    touches_.erase(it);  // Ended or Cancelled: captureTouch() of it is ignored from here on
  }
  if (!receiver || receiver->stage() != this) {
    touches_.erase(id);  // the receiver left the stage: the rest of this touch is dropped
    return;
  }
  sendTouch(receiver, touch);
}

void Stage::cancelTouches() {
  std::vector<int> ids;
  // Handling a cancel erases the entry, and its listeners may end other touches, so the ids are
  // gathered first and each is looked up again.
  for (const auto& entry : touches_) ids.push_back(entry.first);
  for (int id : ids) {
    auto it = touches_.find(id);
    if (it != touches_.end()) handleTouch(id, TouchPhase::Cancelled, it->second.last);
  }
}

void Stage::captureTouch(int id, const std::shared_ptr<DisplayObject>& receiver) {
  auto it = touches_.find(id);
  if (it == touches_.end() || !receiver || receiver->stage() != this) return;
  auto old = it->second.receiver.lock();
  // The new receiver is in place before the cancel events go out, so a listener that asks
  // touchReceiver() already gets the new one.
  it->second.receiver = receiver;
  if (!old || old == receiver) return;

  // Everyone who heard this touch so far and will not any more hears that it is over.
  TouchEvent event;
  event.touch.id = id;
  event.touch.phase = TouchPhase::Cancelled;
  event.touch.global = it->second.last;
  event.touch.previousGlobal = it->second.last;
  event.touch.startGlobal = it->second.start;
  event.touch.timestamp = loop_ ? loop_->now() : 0;
  event.touch.target = it->second.target;
  // Each object in the chain is sent the event directly; bubbling as well would repeat it and
  // reach ancestors that go on hearing the touch.
  event.bubbles = false;
  event.target = old.get();
  std::vector<std::shared_ptr<DisplayObject>> chain;
  // Climbs from the old receiver to the first object that contains the new one. If a list captures
  // a touch from a button inside it, the button and whatever lies between them are told, but not
  // the list. The chain holds shared pointers, so a listener that takes objects out of the tree
  // cannot destroy those still to be told.
  for (DisplayObject* node = old.get(); node && !node->isAncestorOf(receiver.get());
       node = node->parent()) {
    if (auto shared = sharedOf(node)) chain.push_back(std::move(shared));
  }
  for (auto& node : chain) node->dispatchBubbling(event);
}

std::shared_ptr<DisplayObject> Stage::touchReceiver(int id) const {
  auto it = touches_.find(id);
  return it == touches_.end() ? nullptr : it->second.receiver.lock();
}

void Stage::handleWheel(float deltaX, float deltaY, Point p) {
  auto hit = sharedOf(hitTestStage(p));
  if (!hit) return;
  WheelEvent event;
  event.deltaX = deltaX;
  event.deltaY = deltaY;
  event.global = p;
  event.timestamp = loop_ ? loop_->now() : 0;
  event.target = hit.get();
  hit->dispatchBubbling(event);
}

void Stage::handleKey(KeyEvent event) {
  if (keyFilter_) {
    auto filter = keyFilter_;  // the filter may replace itself
    // A filter that returns true has used up the key, and no object hears of it.
    if (filter(event)) return;
  }
  auto target = focus();
  if (!target || target->stage() != this) target = sharedOf(this);
  event.target = target.get();
  target->dispatchBubbling(event);
}

void Stage::handleTextInput(const std::string& text) {
  auto target = focus();
  if (!target || target->stage() != this) target = sharedOf(this);
  TextInputEvent event;
  event.text = text;
  event.target = target.get();
  target->dispatchBubbling(event);
}

// --- focus and text input

void Stage::setFocus(const std::shared_ptr<DisplayObject>& object) {
  auto old = focus_.lock();
  if (old == object) return;
  if (object && object->stage() != this) {
    Log::warn("Stage::setFocus: the object is not on this stage; focus unchanged");
    return;
  }
  // The focus changes before either event, so both listeners already see the new one. A null
  // object passes the checks above and clears the focus.
  focus_ = object;
  if (old) old->dispatchEventWith(FOCUS_OUT);
  if (object) object->dispatchEventWith(FOCUS_IN);
}

// Sprite::removeChildAt() calls this for each object of a subtree leaving the stage. Focus is
// cleared before FOCUS_OUT, so a listener may set a new one without it being wiped afterwards.
// Touches are not handled here; handleTouch() drops them when their next event finds the receiver
// gone.
void Stage::forgetObject(const DisplayObject* object) {
  auto current = focus_.lock();
  if (current.get() != object) return;
  focus_.reset();
  current->dispatchEventWith(FOCUS_OUT);
}

void Stage::startTextInput(const Rect& area) {
  textInputActive_ = true;
  // The handler gets window units, so both corners are converted. With scale 2 and offset (0, 50),
  // an area at (10, 20) sized 30 by 5 becomes (20, 90) sized 60 by 10.
  Point a = stageToWindow({area.x, area.y});
  Point b = stageToWindow({area.right(), area.bottom()});
  if (textInputHandler_) textInputHandler_(true, {a.x, a.y, b.x - a.x, b.y - a.y});
}

void Stage::stopTextInput() {
  if (!textInputActive_) return;
  textInputActive_ = false;
  if (textInputHandler_) textInputHandler_(false, {});
}

}  // namespace fw
