#pragma once
// The base of the chat controller: an event dispatcher that knows the application.
#include <cstdint>

#include "framework/core/EventDispatcher.h"
#include "framework/core/Lifetime.h"
#include "model/StoryHost.h"

namespace vedra {

class MainController : public fw::EventDispatcher {
 public:
  explicit MainController(StoryHost& host) : app(host) {}
  MainController(const MainController&) = delete;
  MainController& operator=(const MainController&) = delete;

  // A uniformly drawn whole number from lowest to highest, both included.
  static int64_t randomRange(int64_t lowest, int64_t highest);
  // Makes the draws of this thread repeatable (the play tool's --seed, tests).
  static void seedRandom(uint64_t seed);

 protected:
  StoryHost& app;
  // Timer and database callbacks go through it, so a controller dropped by a reload is never
  // reached by a late one.
  fw::Lifetime lifetime;
};

}  // namespace vedra
