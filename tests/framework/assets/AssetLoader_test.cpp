// Loading on worker threads with results on the loop, from files and bytes, good and bad.
#include "framework/assets/AssetLoader.h"

#include <gtest/gtest.h>

#include <SDL_image.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/Files.h"

namespace fw {
namespace {

// Every test gets its own directory holding good and spoiled files, plus one loop. Each test makes
// its loader as a local, so the loader is destroyed before loop_, which it was built on.
class AssetLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so the pattern has to be a writable array, and
    // it holds the real path afterwards.
    char pattern[] = "/tmp/vedra-assets-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // The surface borrows these pixels without copying them, so px must live until the PNG is
    // saved. The pitch is 16 * 4 = 64 bytes, one row of four-byte pixels.
    std::vector<uint32_t> px(16 * 8, 0xFF336699);
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormatFrom(px.data(), 16, 8, 32, 16 * 4, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_EQ(IMG_SavePNG(s, path("pic.png").c_str()), 0);
    SDL_FreeSurface(s);
    // imagePath has no directory, so loading the atlas by its path has to find the picture next to
    // the XML.
    write("pic.xml", R"(<TextureAtlas imagePath="pic.png">
        <SubTexture name="left" x="0" y="0" width="8" height="8"/></TextureAtlas>)");
    write("data.json", R"({"frames": [1, 2, 3]})");
    // Reads well as a file but ends inside the array, so the failure can only come from parsing.
    write("broken.json", "{\"frames\": [1, 2");
    write("broken.png", "not a picture");
  }
  void TearDown() override { std::system(("rm -rf " + dir_).c_str()); }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  void write(const std::string& name, const std::string& text) {
    ASSERT_TRUE(files::writeAtomic(path(name), text));
  }
  // Runs the loop until every load called back.
  void finish(AssetLoader& loader) {
    // The tests look at their results right after this, so a load may stop counting as pending
    // only once its callback has run. A failed assertion leaves just this helper, and the calling
    // test goes on.
    ASSERT_TRUE(loop_.runUntil([&] { return loader.pending() == 0; }));
  }

  std::string dir_;
  EventLoop loop_;
};

TEST_F(AssetLoaderTest, EveryKindArrivesOnTheLoopThread) {
  AssetLoader loader(loop_);
  std::thread::id ui = std::this_thread::get_id();
  std::vector<std::thread::id> callbackThreads;
  std::shared_ptr<Texture> texture;
  std::shared_ptr<TextureAtlas> atlas;
  std::shared_ptr<Font> font;
  std::optional<nlohmann::json> json;
  std::optional<AssetLoader::Bytes> bytes;
  // Pushes without a lock, which is sound only because all callbacks run on the thread that runs
  // the loop; the comparison with ui at the end checks exactly that.
  auto note = [&] { callbackThreads.push_back(std::this_thread::get_id()); };
  loader.loadTexture(path("pic.png"), [&](auto t) { texture = t, note(); });
  loader.loadAtlas(path("pic.xml"), [&](auto a) { atlas = a, note(); });
  loader.loadFont("/usr/share/fonts/truetype/lato/Lato-Light.ttf",
                  [&](auto f) { font = f, note(); });
  loader.loadJson(path("data.json"), [&](auto j) { json = j, note(); });
  loader.loadBytes(path("data.json"), [&](auto b) { bytes = b, note(); });
  // The loop has not run yet, so no callback can have come in, however fast the workers are, and
  // all five loads still count.
  EXPECT_EQ(loader.pending(), 5);
  finish(loader);

  ASSERT_NE(texture, nullptr);
  EXPECT_FLOAT_EQ(texture->width(), 16);
  ASSERT_NE(atlas, nullptr);
  EXPECT_NE(atlas->getTexture("left"), nullptr);
  EXPECT_NE(font, nullptr);
  ASSERT_TRUE(json.has_value());
  EXPECT_EQ((*json)["frames"].size(), 3u);
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(bytes->front(), '{');
  ASSERT_EQ(callbackThreads.size(), 5u);
  for (auto id : callbackThreads) EXPECT_EQ(id, ui);
}

TEST_F(AssetLoaderTest, ByteBuffersLoadLikeFiles) {
  AssetLoader loader(loop_);
  auto png = *files::readBytes(path("pic.png"));
  auto xml = *files::readBytes(path("pic.xml"));
  std::shared_ptr<Texture> texture;
  loader.loadTexture(png, "pic.png", [&](auto t) { texture = t; });
  // The atlas load below takes the finished texture itself, so the picture has to arrive before it
  // is requested.
  finish(loader);
  ASSERT_NE(texture, nullptr);
  std::shared_ptr<TextureAtlas> atlas;
  loader.loadAtlas(xml, texture, "pic.xml", [&](auto a) { atlas = a; });
  std::optional<nlohmann::json> json;
  loader.loadJson(AssetLoader::Bytes{'[', '1', ']'}, "inline", [&](auto j) { json = j; });
  finish(loader);
  ASSERT_NE(atlas, nullptr);
  EXPECT_EQ(atlas->getNames(), (std::vector<std::string>{"left"}));
  EXPECT_EQ(json, nlohmann::json::array({1}));
}

TEST_F(AssetLoaderTest, FailedLoadsCallBackWithNothing) {
  AssetLoader loader(loop_);
  int calls = 0;
  // Each callback adds 1 only if it received nothing. The total of 8 therefore needs all eight
  // loads to call back empty; one that delivered a value would leave it at 7.
  loader.loadTexture(path("broken.png"), [&](auto t) { calls += t == nullptr; });
  loader.loadTexture(path("absent.png"), [&](auto t) { calls += t == nullptr; });
  loader.loadTexture(AssetLoader::Bytes{}, "empty", [&](auto t) { calls += t == nullptr; });
  loader.loadAtlas(path("absent.xml"), [&](auto a) { calls += a == nullptr; });
  loader.loadFont(path("broken.png"), [&](auto f) { calls += f == nullptr; });
  loader.loadFont(AssetLoader::Bytes{1, 2, 3}, "junk", [&](auto f) { calls += f == nullptr; });
  loader.loadJson(path("broken.json"), [&](auto j) { calls += !j.has_value(); });
  loader.loadBytes(path("absent.bin"), [&](auto b) { calls += !b.has_value(); });
  finish(loader);
  EXPECT_EQ(calls, 8);
}

TEST_F(AssetLoaderTest, CallbacksOfALoaderThatIsGoneNeverRun) {
  bool called = false;
  {
    AssetLoader loader(loop_);
    // The loop does not run inside this scope, so no callback can come before the loader is
    // destroyed.
    for (int i = 0; i < 20; ++i) loader.loadTexture(path("pic.png"), [&](auto) { called = true; });
  }  // waits for running decodes, drops the rest
  // The condition never holds, so the loop runs its full 50 ms and anything still queued would get
  // its chance to set the flag.
  loop_.runUntil([] { return false; }, 50);
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace fw
