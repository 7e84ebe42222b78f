#pragma once
// One finger (or the mouse) at one moment, as the stage reports it to display objects.
//
// How touches travel:
// - A touch begins on the object under it (the hit target; the stage itself when nothing else is
//   hit). From then on every Moved and the Ended event of that touch go to the same object,
//   wherever the finger goes, and bubble from it up to the stage. So a button sees its own touch
//   end even when the finger left it, and a scroll container that holds the button sees every
//   move of a drag that started on the button.
// - A control that wants a touch for itself (a scroll container once a drag passed its
//   threshold) calls Stage::captureTouch(id, itself). Later events of that touch start at the
//   capturer and bubble from there. The objects that got the touch before and are not the
//   capturer or one of its ancestors receive one Cancelled event, so a button under a scrolling
//   finger forgets its pressed state.
// - Hover events (the mouse moving with no button down) go to the object under the mouse.
// - When the receiver of a touch leaves the stage, the rest of that touch is dropped.
#include <cstdint>
#include <memory>

#include "framework/display/Point.h"

namespace fw {

class DisplayObject;

enum class TouchPhase {
  Began,      // finger down or left mouse button pressed
  Moved,      // moved while down
  Ended,      // lifted
  Hover,      // the mouse moved with no button down (no Began before it)
  Cancelled,  // another object captured it, the app went to the background, or its end was
              // lost; nothing more of this touch arrives here
};

struct Touch {
  static constexpr int MOUSE_ID = 0;  // the mouse; fingers get 1, 2, ...

  int id = MOUSE_ID;
  TouchPhase phase = TouchPhase::Hover;
  Point global;                         // stage coordinates now
  Point previousGlobal;                 // stage coordinates at the previous event of this touch
  Point startGlobal;                    // stage coordinates where it began
  int64_t timestamp = 0;                // ms of the loop's monotonic clock
  std::weak_ptr<DisplayObject> target;  // the hit target where it began (Hover: under the mouse)

  // The positions in the coordinate space of `space`.
  Point location(const DisplayObject& space) const;
  Point previousLocation(const DisplayObject& space) const;
  Point startLocation(const DisplayObject& space) const;
};

}  // namespace fw
