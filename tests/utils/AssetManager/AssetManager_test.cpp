// The asset manager over real files in a temporary install directory, real decoding on its
// worker threads and real HTTP over loopback.
#include "utils/AssetManager.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <SDL_image.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <pugixml.hpp>

#include "tests/support/LockedLog.h"
#include "framework/animation/KeyframeAnimation.h"
#include "framework/audio/Audio.h"
#include "framework/audio/Sound.h"
#include "framework/audio/SoundChannel.h"
#include "framework/core/Files.h"
#include "framework/core/Log.h"
#include "framework/display/FontLibrary.h"
#include "framework/display/Image.h"
#include "framework/net/HttpClient.h"

namespace vedra {
namespace {

// A PNG (or a JPEG) of one colour.
std::string pngBytes(int width, int height, uint32_t argb = 0xFF336699, bool jpeg = false) {
  std::vector<uint32_t> px(static_cast<size_t>(width * height), argb);
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(px.data(), width, height, 32, width * 4,
                                                      SDL_PIXELFORMAT_ARGB8888);
  char name[] = "/tmp/vedra-png-XXXXXX";
  int fd = mkstemp(name);
  close(fd);
  if (jpeg) {
    IMG_SaveJPG(s, name, 90);
  } else {
    IMG_SavePNG(s, name);
  }
  SDL_FreeSurface(s);
  auto bytes = fw::files::readBytes(name);
  std::remove(name);
  return std::string(bytes->begin(), bytes->end());
}

// 100 ms of 16-bit mono silence as a WAV file.
std::string jpgBytes(int width, int height) {
  return pngBytes(width, height, 0xFF336699, true);
}

using vedra::testsupport::LockedLog;

std::string wavBytes() {
  const uint32_t rate = 8000, frames = 800, data = frames * 2;
  std::string out;
  auto put = [&](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  out += "RIFF";
  put(36 + data, 4);
  out += "WAVEfmt ";
  put(16, 4), put(1, 2), put(1, 2), put(rate, 4), put(rate * 2, 4), put(2, 2), put(16, 2);
  out += "data";
  put(data, 4);
  out.append(data, '\0');
  return out;
}

const char* kAtlasXml = R"(<TextureAtlas imagePath="sheet.png">
  <SubTexture name="icon_b" x="8" y="0" width="8" height="8"/>
  <SubTexture name="icon_a" x="0" y="0" width="8" height="8"/>
</TextureAtlas>)";

class AssetManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vedra-assetmanager-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    manager_ = std::make_unique<AssetManager>(loop_, nullptr, nullptr);
    manager_->setInstallDir(dir_ + "/install");
    manager_->setStorageDir(dir_ + "/storage");
  }
  void TearDown() override {
    manager_.reset();
    std::system(("rm -rf " + dir_).c_str());
  }
  void write(const std::string& rel, const std::string& bytes) {
    std::string path = dir_ + "/" + rel;
    ASSERT_TRUE(fw::files::makeDirectories(path.substr(0, path.find_last_of('/'))));
    ASSERT_TRUE(fw::files::writeAtomic(path, bytes));
  }
  // Loads the queue and returns every progress value reported.
  std::vector<double> load(AssetManager& manager) {
    std::vector<double> values;
    bool done = false;
    manager.loadQueue([&](double v) {
      values.push_back(v);
      if (v == 1) done = true;
    });
    EXPECT_TRUE(loop_.runUntil([&] { return done; }));
    return values;
  }
  std::vector<double> load() { return load(*manager_); }

  std::string dir_;
  fw::EventLoop loop_;
  std::unique_ptr<AssetManager> manager_;
};

void expectWellFormed(const std::vector<double>& values) {
  ASSERT_FALSE(values.empty());
  EXPECT_EQ(values.back(), 1);
  EXPECT_EQ(std::count(values.begin(), values.end(), 1.0), 1);
  for (size_t i = 0; i < values.size(); ++i) {
    EXPECT_GE(values[i], 0);
    if (i > 0) {
      EXPECT_GT(values[i], values[i - 1]) << "at " << i;
    }
  }
}

TEST(AssetManagerNames, AreBaseNamesWithoutFolderExtensionOrQuery) {
  struct Case {
    const char* source;
    const char* name;
  } cases[] = {
      {"assets/graphics/content/main/trans.png", "trans"},
      {"/abs/path/vedra.xml", "vedra"},
      {"https://cdn.example.org/promo/My%20Game%20Icon.png?v=3&t=1#top", "My Game Icon"},
      {"https://cdn.example.org/promo/banner", "banner"},
      {"archive.tar.gz", "archive.tar"},
      {"assets/sounds/", "sounds"},
      {".hidden", ".hidden"},
  };
  for (const auto& c : cases) EXPECT_EQ(AssetManager::assetName(c.source), c.name) << c.source;
}

TEST_F(AssetManagerTest, AnEmptyQueueReportsOneBeforeLoadQueueReturns) {
  // Missing and hidden files are passed over when queued, so these leave the queue empty too.
  write("install/.hidden.png", pngBytes(2, 2));
  for (const char* item : {"", "nothing/here.png", ".hidden.png", "assets/none/"}) {
    manager_->enqueue(std::string(item));
    manager_->enqueueStorage(item);
  }
  EXPECT_EQ(manager_->queueSize(), 0u);
  std::vector<double> values;
  manager_->loadQueue([&](double v) { values.push_back(v); });
  EXPECT_EQ(values, std::vector<double>{1});
  EXPECT_FALSE(manager_->isLoading());
}

TEST_F(AssetManagerTest, AFolderLoadsRecursivelyAndEveryKindLandsInItsRegistry) {
  write("install/assets/pack/pic.png", pngBytes(16, 8));
  write("install/assets/pack/deep/er/tick.wav", wavBytes());
  write("install/assets/pack/data.json", R"({"frames": [1, 2, 3]})");
  write("install/assets/pack/sniffed", "\xEF\xBB\xBF  [1, 2]");  // no extension: content decides
  write("install/assets/pack/doc.xml", "<story><node id='1'/></story>");
  write("install/assets/pack/blob.bin", "\x01\x02\x03");
  write("install/assets/pack/.DS_Store", "junk");
  write("install/assets/pack/.git/hidden.png", pngBytes(2, 2));
  auto ttf = fw::files::readBytes(std::string(VEDRA_TEST_SOURCE_DIR) +
                                  "/assets/fonts/bitmap/Lato-Light.ttf");
  ASSERT_TRUE(ttf);
  write("storage/assets/files/Lato-Light.ttf", std::string(ttf->begin(), ttf->end()));

  manager_->enqueue("assets/pack/");
  manager_->enqueueStorage("assets/files/");
  EXPECT_EQ(manager_->queueSize(), 7u);  // the two hidden entries are not queued
  fw::FontLibrary::instance().remove("HelvLt");
  expectWellFormed(load());
  EXPECT_EQ(manager_->queueSize(), 0u);

  auto pic = manager_->getTexture("pic");
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(pic->width(), 16);
  EXPECT_EQ(pic->height(), 8);
  auto tick = manager_->getSound("tick");
  ASSERT_NE(tick, nullptr);  // without an audio system it still knows its length
  EXPECT_EQ(tick->lengthMs(), 100);
  ASSERT_NE(manager_->getObject("data"), nullptr);
  EXPECT_EQ((*manager_->getObject("data"))["frames"][2], 3);
  ASSERT_NE(manager_->getObject("sniffed"), nullptr);
  EXPECT_EQ(manager_->getObject("sniffed")->size(), 2u);
  ASSERT_NE(manager_->getXml("doc"), nullptr);
  EXPECT_STREQ(manager_->getXml("doc")->document_element().name(), "story");
  ASSERT_NE(manager_->getByteArray("blob"), nullptr);
  EXPECT_EQ(manager_->getByteArray("blob")->size(), 3u);
  EXPECT_EQ(manager_->getTexture("hidden"), nullptr);
  EXPECT_EQ(manager_->getByteArray(".DS_Store"), nullptr);
  // The font is in the text renderer's library under its name and the views' alias.
  EXPECT_TRUE(fw::FontLibrary::instance().has("Lato-Light"));
  EXPECT_TRUE(fw::FontLibrary::instance().has("HelvLt"));
}

TEST_F(AssetManagerTest, AnAtlasBesideItsImageReplacesThePlainTextureAndServesItsRegions) {
  write("install/sheets/sheet.png", pngBytes(16, 8));
  write("install/sheets/sheet.xml", kAtlasXml);
  write("install/sheets/icon_c.png", pngBytes(3, 3));
  manager_->enqueue("sheets");
  expectWellFormed(load());

  auto atlas = manager_->getTextureAtlas("sheet");
  ASSERT_NE(atlas, nullptr);
  EXPECT_EQ(atlas->size(), 2u);
  EXPECT_EQ(manager_->getTexture("sheet"), nullptr);  // the picture lives on as the atlas only
  EXPECT_EQ(manager_->getTextureNames("sheet"), std::vector<std::string>{});
  auto region = manager_->getTexture("icon_b");
  ASSERT_NE(region, nullptr);
  EXPECT_EQ(region, atlas->getTexture("icon_b"));
  EXPECT_EQ(region->region().x, 8);

  // Plain textures and regions together, in name order.
  std::vector<std::string> names{"icon_a", "icon_b", "icon_c"};
  EXPECT_EQ(manager_->getTextureNames("icon_"), names);
  auto images = manager_->getTexturesAsImage("icon_");
  ASSERT_EQ(images.size(), 3u);
  EXPECT_EQ(images[0]->texture(), manager_->getTexture("icon_a"));
  EXPECT_EQ(images[2]->width(), 3);

  manager_->removeTextureAtlas("sheet");
  EXPECT_EQ(manager_->getTexture("icon_a"), nullptr);
  EXPECT_EQ(images[0]->texture()->width(), 8);  // what is shown stays intact
}

TEST_F(AssetManagerTest, OfTwoFilesWithOneBaseNameTheLaterWins) {
  write("install/a/pic.png", pngBytes(16, 8));
  write("install/b/pic.png", pngBytes(4, 4));
  write("install/c/pic.png", pngBytes(2, 6));
  // In one load the later one in the queue wins, whichever finishes first.
  manager_->enqueue(std::vector<std::string>{"a/pic.png", "b/pic.png"});
  load();
  ASSERT_NE(manager_->getTexture("pic"), nullptr);
  EXPECT_EQ(manager_->getTexture("pic")->width(), 4);
  // A later load replaces it again.
  manager_->enqueue("c/");
  load();
  EXPECT_EQ(manager_->getTexture("pic")->width(), 2);
}

TEST_F(AssetManagerTest, UnknownNamesGiveNoneAndBadSourcesAreMissingAfterALoadThatEnds) {
  write("install/bad/broken.png", "not a picture");
  write("install/bad/broken.json", "{\"frames\": [1, 2");
  write("install/bad/broken.xml", "<TextureAtlas imagePath=");
  write("install/bad/orphan.xml", R"(<TextureAtlas imagePath="gone.png"/>)");
  write("install/bad/noimage.xml", R"(<TextureAtlas/>)");
  write("install/bad/broken.mp3", "ID3 but no frames");
  write("install/bad/broken.ttf", "");
  write("install/bad/good.png", pngBytes(2, 2));
  manager_->enqueue("bad");
  expectWellFormed(load());

  EXPECT_NE(manager_->getTexture("good"), nullptr);
  EXPECT_EQ(manager_->getTexture("broken"), nullptr);
  EXPECT_EQ(manager_->getObject("broken"), nullptr);
  EXPECT_EQ(manager_->getXml("broken"), nullptr);
  EXPECT_EQ(manager_->getTextureAtlas("gone"), nullptr);
  EXPECT_EQ(manager_->getSound("broken"), nullptr);
  EXPECT_FALSE(fw::FontLibrary::instance().has("broken"));
  EXPECT_EQ(manager_->getTextureAsImage("nothing_of_that_name"), nullptr);
  EXPECT_TRUE(manager_->getTexturesAsImage("nothing_").empty());
  EXPECT_EQ(manager_->playSound("nothing"), nullptr);
  EXPECT_EQ(manager_->getKeyframeAnimation("broken"), nullptr);

  auto image = manager_->getTextureAsImage("good");
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width(), 2);
  EXPECT_NE(image, manager_->getTextureAsImage("good"));  // a new image every time
}

// Photos stay JPEG files until a view asks for them; callers see the same textures either way.
TEST_F(AssetManagerTest, JpegPicturesAreDecodedWhenFirstAskedFor) {
  std::string photo = jpgBytes(8, 6);
  write("install/pics/photo.jpg", photo);
  write("install/pics/sniffed", photo);  // no extension: the JPEG signature tells
  write("install/pics/sheet.jpg", jpgBytes(16, 8));
  write("install/pics/sheet.xml", R"(<TextureAtlas imagePath="sheet.jpg">
      <SubTexture name="tile" x="8" y="0" width="8" height="8"/></TextureAtlas>)");
  write("install/pics/broken.jpg", "\xFF\xD8\xFF\xE0 but nothing of a picture follows");
  write("install/pics/cut.jpg", photo.substr(0, 30));
  manager_->enqueue("pics");
  LockedLog log;
  expectWellFormed(load());
  for (const char* bad : {"pics/broken.jpg", "pics/cut.jpg"}) {
    EXPECT_TRUE(log.mentions(bad)) << bad;
  }
  EXPECT_EQ(manager_->getTextureNames(""), (std::vector<std::string>{"photo", "sniffed", "tile"}));

  auto texture = manager_->getTexture("photo");
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->width(), 8);
  EXPECT_EQ(texture->height(), 6);
  EXPECT_EQ(manager_->getTexture("photo"), texture);  // decoded once
  ASSERT_NE(manager_->getTextureAsImage("sniffed"), nullptr);
  ASSERT_NE(manager_->getTexture("tile"), nullptr);  // an atlas over a JPEG takes it at once
  EXPECT_EQ(manager_->getTexture("tile")->region().x, 8);
  EXPECT_EQ(manager_->getTexture("broken"), nullptr);

  // Later loads replace a picture whether or not it was decoded, in both directions.
  write("install/png/photo.png", pngBytes(3, 3));
  write("install/png/sniffed.png", pngBytes(2, 2));
  manager_->enqueue("png");
  load();
  EXPECT_EQ(manager_->getTexture("photo")->width(), 3);
  EXPECT_EQ(manager_->getTexture("sniffed")->width(), 2);
  write("install/jpg/photo.jpg", jpgBytes(5, 4));
  manager_->enqueue("jpg/photo.jpg");
  load();
  EXPECT_EQ(manager_->getTexture("photo")->width(), 5);
  EXPECT_EQ(texture->width(), 8);  // what was shown stays intact

  manager_->enqueue("pics/sniffed");
  load();
  manager_->removeTexture("sniffed");
  EXPECT_EQ(manager_->getTexture("sniffed"), nullptr);
  EXPECT_EQ(manager_->getTextureNames("s"), std::vector<std::string>{});
}

// A long game shows many photos; only the ones on screen may hold their pixels. The chat's
// background is decoded during its load instead, and from its first showing on held the same.
TEST_F(AssetManagerTest, APhotoNoImageShowsAnyMoreLetsGoOfItsPixelsEvenOneDecodedAhead) {
  write("install/pics/photo.jpg", jpgBytes(8, 6));
  write("install/bgs/backdrop.jpg", jpgBytes(8, 6));
  manager_->enqueue("pics");
  manager_->enqueueToShow({"bgs"});
  load();
  EXPECT_FALSE(manager_->hasTexture("nothing"));
  for (const char* name : {"photo", "backdrop"}) {
    EXPECT_TRUE(manager_->hasTexture(name));
    auto image = manager_->getTextureAsImage(name);
    std::weak_ptr<fw::Texture> decoded = manager_->getTexture(name);
    EXPECT_EQ(manager_->getTexture(name), decoded.lock()) << name << ": one copy while shown";
    image.reset();
    EXPECT_TRUE(decoded.expired()) << name;
    auto again = manager_->getTexture(name);  // decoded anew from the file it kept
    ASSERT_NE(again, nullptr) << name;
    EXPECT_EQ(again->width(), 8);
    EXPECT_TRUE(manager_->hasTexture(name));
  }
}

TEST_F(AssetManagerTest, ProgressRisesThroughTheDescriptionStepsToASingleOne) {
  write("install/p/sheet.png", pngBytes(16, 8));
  write("install/p/sheet.xml", kAtlasXml);
  write("install/p/other.png", pngBytes(4, 4));
  write("install/p/other.xml", R"(<TextureAtlas imagePath="other.png">
      <SubTexture name="o" x="0" y="0" width="2" height="2"/></TextureAtlas>)");
  auto ttf = fw::files::readBytes(std::string(VEDRA_TEST_SOURCE_DIR) +
                                  "/assets/fonts/bitmap/Lato-Regular.ttf");
  write("install/p/Lato-Regular.ttf", std::string(ttf->begin(), ttf->end()));
  for (int i = 0; i < 6; ++i) write("install/p/n" + std::to_string(i) + ".json", "{}");
  manager_->enqueue("p/");
  auto values = load();
  expectWellFormed(values);
  // 11 sources, then 3 descriptions (two atlases, one font): 0.9 + 0.1 k / 4 after each.
  ASSERT_GE(values.size(), 5u);
  std::vector<double> tail(values.end() - 4, values.end());
  for (int k = 1; k <= 3; ++k) EXPECT_DOUBLE_EQ(tail[k - 1], 0.9 + 0.1 * k / 4) << k;
  EXPECT_DOUBLE_EQ(values[values.size() - 5], 0.9);  // every file in
  EXPECT_TRUE(fw::FontLibrary::instance().has("HelvBd"));
  EXPECT_NE(manager_->getTexture("o"), nullptr);
}

TEST_F(AssetManagerTest, LoadsThatOverlapEachEndOnceAndLoadingAgainAddsNothingTwice) {
  write("install/x/a.png", pngBytes(2, 2));
  write("install/y/b.png", pngBytes(2, 2));
  int firstOnes = 0, secondOnes = 0;
  manager_->enqueue("x");
  manager_->loadQueue([&](double v) { firstOnes += v == 1; });
  manager_->enqueue("y");  // waits for the next call, then runs beside the first
  manager_->loadQueue([&](double v) { secondOnes += v == 1; });
  ASSERT_TRUE(loop_.runUntil([&] { return firstOnes && secondOnes; }));
  loop_.runUntil([] { return false; }, 50);
  EXPECT_EQ(firstOnes, 1);
  EXPECT_EQ(secondOnes, 1);
  EXPECT_EQ(manager_->getTextureNames("").size(), 2u);
}

TEST_F(AssetManagerTest, AManagerDroppedDuringALoadIsNeverCalledBack) {
  for (int i = 0; i < 20; ++i)
    write("install/many/p" + std::to_string(i) + ".png", pngBytes(64, 64));
  manager_->enqueue("many");
  bool called = false;
  manager_->loadQueue([&](double v) { called = called || v > 0; });
  manager_.reset();
  loop_.runUntil([] { return false; }, 100);
  EXPECT_FALSE(called);
}

// --- remote sources

int refusedPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);  // nobody listens there now
  return ntohs(addr.sin_port);
}

class RemoteAssets : public AssetManagerTest {
 protected:
  void SetUp() override {
    AssetManagerTest::SetUp();
    png_ = pngBytes(5, 7);
    server_.Get("/promo/icon.png", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(png_, "image/png");
    });
    server_.Get("/promo/banner", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(png_, "image/png");  // no extension: the picture's signature tells
    });
    server_.Get("/missing.png",
                [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() does nothing before the loop runs: a test that ends at once would hang in join.
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    fw::HttpClient::Options options;
    options.allowPlainHttp = true;
    options.connectTimeoutMs = 2000;
    http_ = std::make_unique<fw::HttpClient>(loop_, options);
    manager_->setHttpClient(http_.get());
  }
  void TearDown() override {
    AssetManagerTest::TearDown();
    http_.reset();
    server_.stop();
    thread_.join();
  }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

  std::string png_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::unique_ptr<fw::HttpClient> http_;
};

TEST_F(RemoteAssets, AddressesLoadByTheirNameAndUnreachableOnesStillEndInOne) {
  manager_->enqueue(std::vector<std::string>{
      url("/promo/icon.png?campaign=7"),
      "http://127.0.0.1:" + std::to_string(refusedPort()) + "/promo/lost.png",
      url("/missing.png"),
      url("/promo/banner"),
  });
  auto values = load();
  expectWellFormed(values);
  auto icon = manager_->getTexture("icon");
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->height(), 7);
  EXPECT_NE(manager_->getTexture("banner"), nullptr);
  EXPECT_EQ(manager_->getTexture("lost"), nullptr);
  EXPECT_EQ(manager_->getTexture("missing"), nullptr);
}

TEST_F(RemoteAssets, WithoutAnHttpClientAnAddressIsMissingAndTheLoadEnds) {
  manager_->setHttpClient(nullptr);
  manager_->enqueue(url("/promo/icon.png"));
  expectWellFormed(load());
  EXPECT_EQ(manager_->getTexture("icon"), nullptr);
}

// --- sounds through a real (dummy-driver) audio system

TEST_F(AssetManagerTest, PlaySoundPlaysALoadedSoundFromItsOffset) {
  auto audio = fw::Audio::create(loop_);
  AssetManager manager(loop_, audio.get(), nullptr);
  manager.setInstallDir(dir_ + "/install");
  write("install/sounds/message_vedra.wav", wavBytes());
  manager.enqueue("sounds/");
  load(manager);
  ASSERT_NE(manager.getSound("message_vedra"), nullptr);
  auto channel = manager.playSound("message_vedra", 40, 2, 0.5f);
  ASSERT_NE(channel, nullptr);
  EXPECT_TRUE(channel->isPlaying());
  EXPECT_EQ(channel->offsetMs(), 40);
  EXPECT_EQ(channel->loops(), 2);
  EXPECT_FLOAT_EQ(channel->volume(), 0.5f);
  channel->stop();
}

// The game's music and ambience loops are decoded only when they play: right after the load they
// must already have their length (the story times its waits by it) and play at once.
TEST_F(AssetManagerTest, TheGamesLongSoundsHaveTheirLengthAtOnceAndPlayRightAfterTheLoad) {
  auto audio = fw::Audio::create(loop_);
  ASSERT_TRUE(audio->hasMixer());
  AssetManager manager(loop_, audio.get(), nullptr);
  manager.setInstallDir(std::string(VEDRA_TEST_ASSETS_DIR) + "/..");
  manager.enqueue(std::vector<std::string>{"assets/sounds/amb_rain.ogg", "assets/sounds/loop.ogg",
                                           "assets/sounds/click.ogg"});
  expectWellFormed(load(manager));
  struct Case {
    const char* name;
    int64_t lengthMs;
    bool decodedNow;
  } cases[] = {{"amb_rain", 20000, false}, {"loop", 40000, false}, {"click", 50, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto sound = manager.getSound(c.name);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->lengthMs(), c.lengthMs);
    EXPECT_EQ(sound->isDecoded(), c.decodedNow);
  }

  auto music = manager.playSound("loop", 0, -1, 0.6f);
  // The loop's clock is real here: the end is timed from the moment of the call, not before.
  const int64_t start = loop_.now();
  auto rain = manager.playSound("amb_rain", 19000, 0, 1);
  const int64_t started = loop_.now();
  bool rainEnded = false;
  rain->setEndHandler([&] { rainEnded = true; });
  EXPECT_GE(rain->endsAtMs(), start + 1000);
  EXPECT_LE(rain->endsAtMs(), started + 1000);
  ASSERT_TRUE(loop_.runUntil([&] { return music->isMixing() && rain->isMixing(); }));
  ASSERT_TRUE(loop_.runUntil([&] { return rainEnded; }, 3000));
  EXPECT_GE(loop_.now(), start + 1000);
  EXPECT_TRUE(music->isPlaying());
  music->stop();
}

// --- the process's instance and the game's own first assets

TEST_F(AssetManagerTest, TheInstanceLoadsTheFirstAssetsOfTheArtBuild) {
  AssetManager& assets = AssetManager::create(loop_, nullptr, nullptr);
  EXPECT_EQ(&AssetManager::getInstance(), &assets);
  assets.setInstallDir(std::string(VEDRA_TEST_ASSETS_DIR) + "/..");
  assets.enqueue("assets/fonts/bitmap/");
  assets.enqueue(std::vector<std::string>{"assets/graphics/content/main/trans.png",
                                          "assets/graphics/content/main/trans2.png"});
  assets.enqueue("assets/animations/loading/");
  assets.enqueue("assets/animations/preloading/");
  expectWellFormed(load(assets));

  EXPECT_NE(assets.getTexture("trans"), nullptr);
  EXPECT_NE(assets.getTexture("trans2"), nullptr);
  for (const char* name : {"loading", "preloading"}) {
    EXPECT_NE(assets.getTextureAtlas(name), nullptr) << name;
    EXPECT_EQ(assets.getTextureNames(name + std::string(".")).size(), 0u);
  }
  auto bubble = assets.getKeyframeAnimation("preloading_skeleton");
  ASSERT_NE(bubble, nullptr);
  EXPECT_NE(bubble->clip("loader", "start"), nullptr);
  EXPECT_EQ(assets.getKeyframeAnimation("preloading_skeleton"), bubble);  // parsed once
  for (const char* font : {"Lato-Regular", "Lato-Light", "HelvBd", "HelvLt"}) {
    EXPECT_TRUE(fw::FontLibrary::instance().has(font)) << font;
  }
  AssetManager::destroy();
  EXPECT_FALSE(AssetManager::exists());
}

}  // namespace
}  // namespace vedra
