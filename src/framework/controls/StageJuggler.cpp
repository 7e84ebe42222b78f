#include "framework/controls/StageJuggler.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/display/Stage.h"

namespace fw {
namespace {

struct Entry {
  const Stage* stage;
  std::weak_ptr<DisplayObject> alive;  // expires with the stage
  bool shared;                         // the stage is held by a shared_ptr (alive means something)
  std::shared_ptr<Juggler> juggler;
  Stage::TickerId ticker;
};

std::vector<Entry>& entries() {
  static std::vector<Entry> all;
  return all;
}

// Entries of stages that are gone; their jugglers (and what the tweens captured) go with them.
void forgetDeadStages() {
  std::erase_if(entries(), [](const Entry& e) { return e.shared && e.alive.expired(); });
}

Entry* findEntry(const Stage& stage) {
  for (auto& e : entries()) {
    if (e.stage == &stage && (!e.shared || !e.alive.expired())) return &e;
  }
  return nullptr;
}

void install(Stage& stage, std::shared_ptr<Juggler> juggler) {
  std::weak_ptr<DisplayObject> weak = stage.weak_from_this();
  Juggler* raw = juggler.get();
  Stage* stagePtr = &stage;
  EventLoop* loop = stage.loop();
  // The ticker lives in the stage and holds the juggler, so the juggler lives as long as both.
  // While only timed calls wait (a caret's blink) no frames run: one timer of the loop brings
  // the frame of the next call. The timer finds the ticker gone once the stage is.
  auto rest = std::make_shared<EventLoop::TimerId>(0);
  Stage::TickerId ticker = stage.addTicker([keep = juggler, rest, loop, stagePtr](int64_t dtMs) {
    if (*rest) loop->cancel(*rest);
    *rest = 0;
    if (!keep->advanceTime(dtMs)) return false;
    if (!loop || keep->movesEveryFrame()) return true;
    const double ms = keep->msUntilNextEvent();
    if (ms == Animatable::kNever) return false;
    std::weak_ptr<EventLoop::TimerId> weakRest = rest;
    *rest = loop->setTimeout(static_cast<int64_t>(std::ceil(ms)), [weakRest, stagePtr] {
      auto alive = weakRest.lock();
      if (!alive) return;
      *alive = 0;
      stagePtr->requestFrame();
    });
    return false;
  });
  if (loop) raw->setTimeSource([loop] { return loop->now(); });
  raw->setWakeHandler([weak, stagePtr, shared = !weak.expired()] {
    if (shared && weak.expired()) return;
    stagePtr->requestFrame();
  });
  entries().push_back(Entry{&stage, weak, !weak.expired(), std::move(juggler), ticker});
}

}  // namespace

Juggler& StageJuggler::of(Stage& stage) {
  forgetDeadStages();
  if (Entry* e = findEntry(stage)) return *e->juggler;
  install(stage, std::make_shared<Juggler>());
  return *entries().back().juggler;
}

Juggler* StageJuggler::find(const DisplayObject& object) {
  Stage* stage = object.stage();
  return stage ? &of(*stage) : nullptr;
}

void StageJuggler::attach(Stage& stage, std::shared_ptr<Juggler> juggler) {
  forgetDeadStages();
  if (!juggler) return;
  if (Entry* e = findEntry(stage)) {
    stage.removeTicker(e->ticker);
    e->juggler->setWakeHandler(nullptr);
    std::erase_if(entries(), [&](const Entry& x) { return &x == e; });
  }
  install(stage, std::move(juggler));
}

}  // namespace fw
