// The chat list holding 20, 500 or 5,000 entries on a headless stage with the real art and fonts:
// what one live message costs (added at the bottom, scrolled to), what one older page of 20
// costs when the player reaches the top, one frame while the player drags the list, and paging
// all the way up through a long history. The list's size stays the same from one iteration to
// the next: the entries a step added are taken out again, untimed. Each case runs on a list of
// day separators (the lightest entry there is) and, as `...Bubbles`, on the conversation the
// player reads: the contact's messages and the player's answers, short and long, in runs.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <chrono>
#include <filesystem>
#include <iterator>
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
#include "model/Node.h"
#include "utils/AssetManager.h"
#include "view/Chat.h"
#include "view/ChatHost.h"
#include "view/components/chat/ChatList.h"
#include "view/components/chat/entries/ChatListEntry.h"
#include "view/components/chat/entries/ChatMessageUser.h"
#include "view/components/chat/entries/ChatMessageVedra.h"
#include "view/components/chat/entries/DayEntry.h"

namespace {

struct World {
  World()
      : loop(std::make_shared<fw::RealClock>()),
        display(loop, options()),
        assets(loop, nullptr, nullptr),
        host(loop, display.stage(), assets) {
    assets.setInstallDir(std::filesystem::path(VEDRA_BENCH_ASSETS_DIR).parent_path().string());
    // The default chat look's atlas holds the bubbles and their tails.
    assets.enqueue(std::vector<std::string>{
        "assets/fonts/bitmap/", "assets/graphics/content/main/main/",
        "assets/graphics/content/main/vedra/", "assets/graphics/content/chat_types/chat_night/"});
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

// The i-th entry of a list: what fills it.
using MakeEntry = std::shared_ptr<vedra::ChatListEntry> (*)(int i);

std::shared_ptr<vedra::ChatListEntry> entry(int i) {
  auto made = std::make_shared<vedra::DayEntry>(world().host, "day " + std::to_string(i));
  made->setGap(30);
  return made;
}

// A conversation in a cycle of ten: the contact's messages and the player's answers, from a word
// to a paragraph. Ten divides every list's length and the page of 20, so the lists of any size
// end on the same screen and every page brings in the same mix. Gaps and tails follow the chat
// view's rules: a run of one sender's messages stands close, and only its first message has a
// tail.
std::shared_ptr<vedra::ChatListEntry> bubble(int i) {
  struct Line {
    bool player;
    const char* text;
  };
  static const Line kCycle[] = {
      {false, "Are you there?"},
      {false,
       "I am standing in the stairwell and the light went out again, somebody is walking around "
       "upstairs and I can hear him stop every time I move."},
      {false, "The door to the roof is open. It was locked this morning."},
      {true, "Yes, I am here."},
      {false,
       "He is coming down now. I can see the light of his phone on the wall, one floor above "
       "me, and he is not hurrying. I could run down to the street but then he would hear me, "
       "and the door at the bottom makes a noise you can hear in the whole house. Tell me what "
       "to do, quickly."},
      {false, "Please."},
      {true, "Stay where you are and keep still, he has not seen you yet."},
      {false, "He stopped. I think he is listening."},
      {true, "Can you see his face?"},
      {false, "No. Only his shoes under the light, and they are wet."},
  };
  constexpr int kLength = static_cast<int>(std::size(kCycle));
  const Line& line = kCycle[i % kLength];
  const bool sameSender = i > 0 && kCycle[(i - 1) % kLength].player == line.player;
  auto node = std::make_shared<vedra::Node>();
  node->id = i + 1;
  node->type = line.player ? vedra::Node::TEXTUSER : vedra::Node::TEXT;
  node->date_start = 1'700'000'000'000 + i * 60'000LL;
  node->nodePayload = {{"text_id", std::string(line.text)}};
  std::shared_ptr<vedra::ChatListEntry> made;
  if (line.player) {
    made = std::make_shared<vedra::ChatMessageUser>(world().host, node, false, true, 0);
  } else {
    made = std::make_shared<vedra::ChatMessageVedra>(world().host, node, false, !sameSender);
  }
  made->setGap(sameSender ? vedra::Chat::GAP_SAMETYPE : vedra::Chat::GAP_NEWTYPE);
  return made;
}

// A list on the stage holding `shown` entries in its scroller and `waiting` older ones.
std::shared_ptr<vedra::ChatList> makeList(int shown, int waiting, MakeEntry make = entry) {
  auto list = std::make_shared<vedra::ChatList>(world().host, 637, 900);
  for (int i = 0; i < shown + waiting; ++i) list->addItem(make(i));
  world().display.stage().addChild(list);
  while (static_cast<int>(list->backlogSize()) > waiting) list->scrollToStart(0);
  return list;
}

// The lengths of list a case runs at; its times in milliseconds.
void listSizes(benchmark::internal::Benchmark* b) {
  b->Arg(20)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);
}
// The same, each with its caches warm and cold.
void listSizesCold(benchmark::internal::Benchmark* b) {
  b->ArgNames({"entries", "cold"})
      ->ArgsProduct({{20, 500, 5000}, {0, 1}})
      ->Unit(benchmark::kMillisecond);
}

void dropList(const std::shared_ptr<vedra::ChatList>& list) {
  list->removeFromParent();
}

void liveMessage(benchmark::State& state, MakeEntry make) {
  auto list = makeList(static_cast<int>(state.range(0)), 0, make);
  list->scrollToEnd(true, 0);
  // The new messages go on from the cycle's second, the contact's, as every list ends on the
  // contact's last message of the cycle.
  int i = 0;
  for (auto _ : state) {
    auto added = make(++i);
    list->addItem(added);
    list->scrollToEnd(true, 0);
    state.PauseTiming();
    list->removeItem(added);
    state.ResumeTiming();
  }
  dropList(list);
}
void BM_LiveMessage(benchmark::State& state) {
  liveMessage(state, entry);
}
void BM_LiveMessageBubbles(benchmark::State& state) {
  liveMessage(state, bubble);
}
BENCHMARK(BM_LiveMessage)->Apply(listSizes)->Iterations(200);
BENCHMARK(BM_LiveMessageBubbles)->Apply(listSizes)->Iterations(200);

// Passes twice the processor's last-level cache (32 MB here) through memory: what the list held
// there is gone, as after the player has read on for a while. Untimed.
void evictCaches() {
  static std::vector<uint64_t> junk((64u << 20) / sizeof(uint64_t));
  for (auto& word : junk) word += 1;
  benchmark::DoNotOptimize(junk.data());
}

// cold 0: pages one after another, so the 20-entry list and its history stay in the cache and the
// 5,000-entry one does not fit; cold 1: every page finds the list out of the cache, whatever its
// length.
void olderPage(benchmark::State& state, MakeEntry make) {
  constexpr int kPages = 20;
  const int size = static_cast<int>(state.range(0));
  const bool cold = state.range(1) != 0;
  auto list = makeList(size, kPages * vedra::ChatList::ITEMS_PER_PAGE, make);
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
    if (cold) evictCaches();
    state.ResumeTiming();
  }
  dropList(list);
}
void BM_OlderPage(benchmark::State& state) {
  olderPage(state, entry);
}
void BM_OlderPageBubbles(benchmark::State& state) {
  olderPage(state, bubble);
}
BENCHMARK(BM_OlderPage)->Apply(listSizesCold)->Iterations(20);
BENCHMARK(BM_OlderPageBubbles)->Apply(listSizesCold)->Iterations(20);

// One frame while the player drags the list by a unit: the scroll, the visibility update the
// list makes every few frames while it moves, and the frame the software renderer draws.
void scrollFrame(benchmark::State& state, MakeEntry make) {
  auto list = makeList(static_cast<int>(state.range(0)), 0, make);
  list->scrollToEnd(true, 0);
  auto& scroller = *list->scrollContent();
  auto& stage = world().display.stage();
  stage.draw();
  int step = 0;
  for (auto _ : state) {
    scroller.setVerticalScrollPosition(scroller.verticalScrollPosition() + (++step % 2 ? -1 : 1));
    if (step % vedra::ChatList::LIST_REFRESH == 0) list->refreshList();
    stage.frame(16);
  }
  dropList(list);
}
void BM_ScrollFrame(benchmark::State& state) {
  scrollFrame(state, entry);
}
void BM_ScrollFrameBubbles(benchmark::State& state) {
  scrollFrame(state, bubble);
}
BENCHMARK(BM_ScrollFrame)->Apply(listSizes)->Iterations(120);
BENCHMARK(BM_ScrollFrameBubbles)->Apply(listSizes)->Iterations(120);

// What the list holds for messages far off screen: the live messages of a whole playthrough
// (443 lines) or of 5,000, a short and a long text in turn, added and scrolled past as in play.
// Reported per message: the heap the list keeps for it once it is off screen (bubble, texts and
// their laid-out glyphs; the glyph pages themselves are shared by all and not counted).
void BM_OffScreenMessageHeap(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const std::string longText =
      "I am standing in the stairwell and the light went out again, somebody is walking around "
      "upstairs and I can hear him stop every time I move.";
  // The story's nodes belong to its model, not to the list: they are made first.
  std::vector<vedra::NodePtr> nodes;
  for (int i = 0; i < count + 2; ++i) {
    auto node = std::make_shared<vedra::Node>();
    node->id = i + 1;
    node->type = vedra::Node::TEXT;
    node->date_start = 1'700'000'000'000 + i * 60'000LL;
    node->nodePayload = {{"text_id", i % 2 ? longText : std::string("Are you there?")}};
    nodes.push_back(node);
  }
  double perMessage = 0;
  for (auto _ : state) {
    auto list = makeList(0, 0);
    const auto add = [&](int i) {
      auto made = std::make_shared<vedra::ChatMessageVedra>(world().host, nodes[i], false, i % 2);
      made->setGap(i % 2 ? 8 : 30);
      list->addItem(made);
      list->scrollToEnd(true, 0);
    };
    // One message of each kind first, so the glyphs they use are on the shared pages already.
    add(0);
    add(1);
    const size_t before = mallinfo2().uordblks;
    for (int i = 2; i < count + 2; ++i) add(i);
    perMessage = static_cast<double>(mallinfo2().uordblks - before) / count;
    state.PauseTiming();
    dropList(list);
    state.ResumeTiming();
  }
  state.counters["heap_per_message_B"] = perMessage;
  state.counters["heap_all_MB"] = perMessage * count / (1 << 20);
}
BENCHMARK(BM_OffScreenMessageHeap)
    ->Arg(443)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// From the newest page to the very top of the history, a page at a time.
void pageToTop(benchmark::State& state, MakeEntry make) {
  const int size = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto list = std::make_shared<vedra::ChatList>(world().host, 637, 900);
    for (int i = 0; i < size; ++i) list->addItem(make(i));
    world().display.stage().addChild(list);
    state.ResumeTiming();
    while (list->backlogSize() > 0) list->scrollToStart(0);
    state.PauseTiming();
    dropList(list);
    state.ResumeTiming();
  }
}
void BM_PageToTop(benchmark::State& state) {
  pageToTop(state, entry);
}
void BM_PageToTopBubbles(benchmark::State& state) {
  pageToTop(state, bubble);
}
BENCHMARK(BM_PageToTop)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PageToTopBubbles)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
