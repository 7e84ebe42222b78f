// The framework's own share of a frame (walking the tree, alpha, transforms, batching into a
// renderer that draws nothing) and a whole software-rendered 640 x 1136 frame.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/display/FontLibrary.h"
#include "framework/display/Image.h"
#include "framework/display/Quad.h"
#include "framework/display/RecordingRenderer.h"
#include "framework/display/SdlRenderer.h"
#include "framework/display/Stage.h"
#include "framework/display/TextField.h"
#include "framework/display/TextureAtlas.h"

namespace {

using namespace fw;

void loadFont() {
  if (!FontLibrary::instance().has("Lato-Light")) {
    FontLibrary::instance().add("Lato-Light",
                                Font::fromFile("/usr/share/fonts/truetype/lato/Lato-Light.ttf"));
  }
}

// One picture holding the pieces a chat screen uses, as the art pipeline's atlases do.
std::shared_ptr<TextureAtlas> pieces() {
  std::vector<uint32_t> px(128 * 64);
  for (int i = 0; i < 128 * 64; ++i) px[i] = (i % 128) < 64 ? 0xFFEFEFEF : 0xFF3A7BD5;
  auto atlas = std::make_shared<TextureAtlas>(Texture::fromPixels(128, 64, px.data()));
  atlas->addRegion("bubble", {0, 0, 48, 48});
  atlas->addRegion("icon", {64, 0, 32, 32});
  return atlas;
}

// A sprite per row holding a nine-slice bubble, a text, an icon and a marker: 5 objects each.
std::shared_ptr<Sprite> row(const TextureAtlas& atlas, int index) {
  auto sprite = std::make_shared<Sprite>();
  auto bubble = sprite->addChild(std::make_shared<Image>(atlas.getTexture("bubble")));
  bubble->setScale9Corner(15);
  bubble->setSize(60, 100);
  auto text = sprite->addChild(
      std::make_shared<TextField>(0, 0, "Hi " + std::to_string(index), "Lato-Light", 14, 0x222222));
  text->setPosition(6, 6);
  auto icon = sprite->addChild(std::make_shared<Image>(atlas.getTexture("icon")));
  icon->setPosition(10, 40);
  icon->setAlpha(0.7f);
  auto marker = sprite->addChild(std::make_shared<Quad>(8, 8, 0xFF0000));
  marker->setPosition(50, 90);
  sprite->setAlpha(0.9f);
  return sprite;
}

void BM_FrameworkShareOfAFrame500Objects(benchmark::State& state) {
  loadFont();
  auto atlas = pieces();
  auto stage = Stage::create(nullptr, 640, 1136, StageFit::Pixels);
  RecordingRenderer renderer(640, 1136);
  stage->setRenderer(&renderer);
  auto list = stage->addChild(std::make_shared<Sprite>());
  for (int i = 0; i < 100; ++i) {  // 100 rows of 5 objects on screen
    auto r = list->addChild(row(*atlas, i));
    r->setPosition((i % 10) * 64.0f, (i / 10) * 113.0f);
    if (i % 7 == 0) r->setRotation(0.05f);
  }
  stage->draw();  // glyphs rasterised once, as on the first real frame
  int objects = 0;
  for (auto _ : state) {
    list->setY(list->y() == 0 ? 1 : 0);  // a scroll step: every transform moves
    stage->draw();
    objects = stage->lastFrameStats().objects;
  }
  state.counters["drawCalls"] = stage->lastFrameStats().drawCalls;
  state.counters["objects"] = objects + 100;  // drawing leaves plus the row sprites
}
BENCHMARK(BM_FrameworkShareOfAFrame500Objects)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->DisplayAggregatesOnly(true);

// A full chat screen: a full-screen background, a full-screen translucent layer, a header and
// a dozen bubbles with wrapped text, drawn by SDL's software renderer into an offscreen surface.
void BM_SoftwareFrameOfAChatScreen(benchmark::State& state) {
  loadFont();
  auto atlas = pieces();
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 640, 1136, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
  {
    SdlRenderer renderer(sdl);
    renderer.setPresents(false);
    auto stage = Stage::create(nullptr, 640, 1136, StageFit::Pixels);
    stage->setRenderer(&renderer);
    std::vector<uint32_t> px(320 * 568);
    for (int i = 0; i < 320 * 568; ++i) px[i] = 0xFF000000 | ((i / 320) * 255 / 568) << 8 | 0x30;
    auto background =
        stage->addChild(std::make_shared<Image>(Texture::fromPixels(320, 568, px.data())));
    background->setSize(640, 1136);
    auto fog = stage->addChild(std::make_shared<Image>(Texture::fromColor(64, 64, 0x80A0A0A0)));
    fog->setSize(640, 1136);
    stage->addChild(std::make_shared<Quad>(640, 110, 0x101010));
    const char* lines[] = {
        "Hallo? Ist da jemand?", "Ich weiß nicht, wo ich bin. Es ist dunkel und kalt hier.",
        "Bitte antworte mir!", "Die Tür ist verschlossen, aber ich höre Schritte draußen."};
    for (int i = 0; i < 12; ++i) {
      auto bubble = stage->addChild(std::make_shared<Sprite>());
      bubble->setPosition(i % 2 ? 140.0f : 24.0f, 130.0f + i * 80);
      auto back = bubble->addChild(std::make_shared<Image>(atlas->getTexture("bubble")));
      back->setScale9Corner(15);
      auto text = bubble->addChild(
          std::make_shared<TextField>(420, 0, lines[i % 4], "Lato-Light", 30, 0x111111));
      text->setWordWrap(true);
      text->setLetterSpacing(-2);
      text->setPosition(20, 10);
      back->setSize(460, text->textHeight() + 20);
    }
    stage->draw();
    for (auto _ : state) stage->draw();
    state.counters["drawCalls"] = stage->lastFrameStats().drawCalls;
  }
  SDL_DestroyRenderer(sdl);
  SDL_FreeSurface(surface);
}
BENCHMARK(BM_SoftwareFrameOfAChatScreen)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->DisplayAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
