// How long one frame of the juggler takes with many tweens running at once.
#include <benchmark/benchmark.h>

#include <vector>

#include "framework/animation/Juggler.h"

namespace {

void BM_AdvanceRunningTweensOneFrame(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::vector<float> values(count, 0.0f);
  fw::Juggler juggler;
  for (int i = 0; i < count; ++i) {
    // Pulsing forever with staggered lengths, so runs end in many different frames.
    juggler.add(fw::Tween(&values[i], 0.5 + (i % 97) * 0.01, fw::Easing::quadInOut())
                    .animate(&values[i], 1.0f)
                    .setReverse()
                    .setRepeatCount(-1));
  }
  juggler.advanceTime(0);  // wakes it
  for (auto _ : state) {
    juggler.advanceTime(16);
    benchmark::DoNotOptimize(values.data());
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_AdvanceRunningTweensOneFrame)->Arg(10'000)->Unit(benchmark::kMillisecond);

void BM_AdvanceManyDelayedCallsOneFrame(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  fw::Juggler juggler;
  int calls = 0;
  for (int i = 0; i < count; ++i) {
    juggler.repeatCall([&calls] { ++calls; }, 0.1 + (i % 50) * 0.01);
  }
  juggler.advanceTime(0);
  for (auto _ : state) juggler.advanceTime(16);
  benchmark::DoNotOptimize(calls);
}
BENCHMARK(BM_AdvanceManyDelayedCallsOneFrame)->Arg(10'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
