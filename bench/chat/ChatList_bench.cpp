// The chat list holding 20, 500 or 5,000 entries on a headless stage with the real art and fonts:
// what one live message costs (added at the bottom, scrolled to), what one older page of 20
// costs when the player reaches the top, and paging all the way up through a long history.
// The list's size stays the same from one iteration to the next: the entries a step added are
// taken out again, untimed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../ViewsOnlyHost.h"
#include "framework/controls/ScrollContainer.h"
#include "framework/controls/StageJuggler.h"
#include "framework/core/Clock.h"
#include "framework/core/EventDispatcher.h"
#include "framework/core/EventLoop.h"
#include "framework/platform/Display.h"
#include "utils/AssetManager.h"
#include "view/ChatHost.h"
#include "view/components/chat/ChatList.h"
#include "view/components/chat/entries/ChatListEntry.h"
#include "view/components/chat/entries/DayEntry.h"

namespace {

struct World {
  World() : loop(std::make_shared<fw::RealClock>()), display(loop, options()), assets(loop, nullptr, nullptr), host(loop, display.stage(), assets) {
    assets.setInstallDir(std::filesystem::path(VEDRA_BENCH_ASSETS_DIR).parent_path().string());
    assets.enqueue(std::vector<std::string>{"assets/fonts/bitmap/",
                                            "assets/graphics/content/main/main/",
                                            "assets/graphics/content/main/vedra/"});
    bool loaded = false;
    assets.loadQueue([&](double v) { loaded = v == 1; });
    while (!loaded) loop.runOnce(10);
  }
  static fw::DisplayOptions options() {
    fw::DisplayOptions o;
    o.headless = true;
    return o;
  }
  fw::EventLoop loop;
  fw::Display display;
  vedra::AssetManager assets;
  vedra::bench::ViewsOnlyHost host;
};

World& world() {
  static World w;
  return w;
}

std::shared_ptr<vedra::DayEntry> entry(int i) {
  auto made = std::make_shared<vedra::DayEntry>(world().host, "day " + std::to_string(i));
  made->setGap(30);
  return made;
}

// A list on the stage holding `shown` entries in its scroller and `waiting` older ones.
std::shared_ptr<vedra::ChatList> makeList(int shown, int waiting) {
  auto list = std::make_shared<vedra::ChatList>(world().host, 637, 900);
  for (int i = 0; i < shown + waiting; ++i) list->addItem(entry(i));
  world().display.stage().addChild(list);
  while (static_cast<int>(list->backlogSize()) > waiting) list->scrollToStart(0);
  return list;
}

void dropList(const std::shared_ptr<vedra::ChatList>& list) { list->removeFromParent(); }

void BM_LiveMessage(benchmark::State& state) {
  auto list = makeList(static_cast<int>(state.range(0)), 0);
  list->scrollToEnd(true, 0);
  int i = 0;
  for (auto _ : state) {
    auto added = entry(++i);
    list->addItem(added);
    list->scrollToEnd(true, 0);
    state.PauseTiming();
    list->removeItem(added);
    state.ResumeTiming();
  }
  dropList(list);
}
BENCHMARK(BM_LiveMessage)->Arg(20)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_OlderPage(benchmark::State& state) {
  constexpr int kPages = 20;
  const int size = static_cast<int>(state.range(0));
  auto list = makeList(size, kPages * vedra::ChatList::ITEMS_PER_PAGE);
  for (auto _ : state) {
    list->scrollToStart(0);  // at the top already: the next page comes in
    state.PauseTiming();
    // The newest page goes, so the list keeps its size (the spacer is the last child).
    const auto& content = *list->scrollContent()->content();
    for (int k = 0; k < vedra::ChatList::ITEMS_PER_PAGE; ++k) {
      list->removeItem(std::static_pointer_cast<vedra::ChatListEntry>(content.getChildAt(-2)));
    }
    auto& first = *std::static_pointer_cast<vedra::ChatListEntry>(content.getChildAt(0));
    list->scrollContent()->setVerticalScrollPosition(first.y() - first.gap());
    state.ResumeTiming();
  }
  dropList(list);
}
BENCHMARK(BM_OlderPage)->Arg(20)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(20);

// From the newest page to the very top of the history, a page at a time.
void BM_PageToTop(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto list = std::make_shared<vedra::ChatList>(world().host, 637, 900);
    for (int i = 0; i < size; ++i) list->addItem(entry(i));
    world().display.stage().addChild(list);
    state.ResumeTiming();
    while (list->backlogSize() > 0) list->scrollToStart(0);
    state.PauseTiming();
    dropList(list);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PageToTop)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
