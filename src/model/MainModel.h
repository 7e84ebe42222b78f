#pragma once
// The base of every model: an event dispatcher that knows the application (`app`) and the
// server front (`con`). Models load their table through the database queue when they are made
// and announce INIT when it has arrived.
#include <cstdint>

#include "framework/core/EventDispatcher.h"
#include "framework/core/Lifetime.h"
#include "model/ModelHost.h"

namespace vedra {

class MainModel : public fw::EventDispatcher {
 public:
  static constexpr const char* INIT = "modelWasInitiated";
  static constexpr const char* UPDATE = "modelWasUpdated";

  explicit MainModel(ModelHost& host);
  MainModel(const MainModel&) = delete;
  MainModel& operator=(const MainModel&) = delete;

  // A uniformly drawn whole number from lowest to highest, both included.
  static int64_t randomRange(int64_t lowest, int64_t highest);

 protected:
  ModelHost& app;
  Network* con = nullptr;  // may be null (no server front in tests)
  // Database and timer callbacks go through it, so a model dropped by a reload is never
  // reached by a late result.
  fw::Lifetime lifetime;
};

}  // namespace vedra
