#pragma once
// The juggler of a stage: made on first use, advanced by the stage's frames (as one of its
// tickers) and asking the stage for frames when it gets work while idle. Controls and views
// find it through the stage they are on, so the whole screen runs on one animation clock.
// Used only on the UI thread.
#include <memory>

#include "framework/animation/Juggler.h"

namespace fw {

class DisplayObject;
class Stage;

class StageJuggler {
 public:
  static Juggler& of(Stage& stage);
  // The juggler of the stage the object is on; nullptr while it is on none.
  static Juggler* find(const DisplayObject& object);
  // Makes `juggler` the stage's juggler (a host that owns its juggler); it must outlive the
  // stage or be replaced. Things already running on the previous juggler stay there.
  static void attach(Stage& stage, std::shared_ptr<Juggler> juggler);
};

}  // namespace fw
