#include "framework/controls/StageJuggler.h"

#include <algorithm>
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
  // The ticker lives in the stage and holds the juggler, so the juggler lives as long as both.
  Stage::TickerId ticker =
      stage.addTicker([keep = juggler](int64_t dtMs) { return keep->advanceTime(dtMs); });
  Stage* stagePtr = &stage;
  if (EventLoop* loop = stage.loop()) raw->setTimeSource([loop] { return loop->now(); });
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
