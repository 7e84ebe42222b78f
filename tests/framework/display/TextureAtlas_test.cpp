// Atlases, textures and fonts from real files, good and bad.
#include "framework/display/TextureAtlas.h"

#include <gtest/gtest.h>

#include <SDL_image.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/Files.h"
#include "framework/display/Font.h"
#include "framework/display/Image.h"

namespace fw {
namespace {

// A scratch folder with a 64 x 32 PNG (left half red, right half blue) and its atlas.
class AtlasFiles : public ::testing::Test {
 protected:
  // Builds the sheet in memory, saves it as a PNG and leaves the folder path in dir_ for the
  // helpers below. The tests write their own descriptions next to it.
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place, so this has to be a writable array and not
    // a pointer to a literal.
    char pattern[] = "/tmp/vedra-atlas-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    std::vector<uint32_t> px(64 * 32);
    for (int i = 0; i < 64 * 32; ++i) px[i] = (i % 64) < 32 ? 0xFFFF0000 : 0xFF0000FF;
    // The surface borrows the pixels of px instead of copying them, so px must outlive it. The
    // pitch is 64 * 4 = 256 bytes per row.
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormatFrom(px.data(), 64, 32, 32, 64 * 4, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_EQ(IMG_SavePNG(s, path("sheet.png").c_str()), 0);
    SDL_FreeSurface(s);
  }
  void TearDown() override { std::system(("rm -rf " + dir_).c_str()); }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  // A failed assertion here leaves this helper but not the calling test, which then goes on
  // without the file.
  void write(const std::string& name, const std::string& text) {
    ASSERT_TRUE(files::writeAtomic(path(name), text));
  }
  std::string dir_;
};

// icon_x is a trimmed region: 20 x 30 pixels inside a 32 x 32 frame. The frame offsets -6 and -1
// leave 6 blank pixels at the left and 1 at the top, hence 32 - 6 - 20 = 6 at the right and 32 - 1
// - 30 = 1 at the bottom.
TEST_F(AtlasFiles, RegionsAreFoundByNameWithTheirFramesAndSortedByPrefix) {
  write("sheet.xml", R"(<TextureAtlas imagePath="sheet.png">
      <SubTexture name="icon_tick" x="0" y="0" width="32" height="32"/>
      <SubTexture name="icon_x" x="32" y="0" width="20" height="30"
                  frameX="-6" frameY="-1" frameWidth="32" frameHeight="32"/>
      <SubTexture name="bubble" x="0" y="0" width="64" height="32"/>
    </TextureAtlas>)");
  auto atlas = TextureAtlas::fromFile(path("sheet.xml"));
  ASSERT_NE(atlas, nullptr);
  EXPECT_EQ(atlas->size(), 3u);
  // The prefix leaves out "bubble", although the atlas counts it in its size of 3.
  EXPECT_EQ(atlas->getNames("icon_"), (std::vector<std::string>{"icon_tick", "icon_x"}));
  auto x = atlas->getTexture("icon_x");
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->region(), (Rect{32, 0, 20, 30}));
  EXPECT_FLOAT_EQ(x->width(), 32);                     // the untrimmed size
  EXPECT_EQ(x->source(), atlas->texture()->source());  // one picture behind all regions
  EXPECT_EQ(atlas->getTexture("missing"), nullptr);
  Image image(x);
  // The image takes over the frame's width of 32, not the 20 pixels present in the sheet.
  EXPECT_FLOAT_EQ(image.naturalWidth(), 32);
}

TEST_F(AtlasFiles, BrokenDescriptionsAndPicturesGiveNothingOrSkipTheBadEntries) {
  write("bad.xml", "<TextureAtlas imagePath=\"sheet.png\"><SubTexture name=");
  write("noimage.xml", "<TextureAtlas imagePath=\"gone.png\"/>");
  write("other.xml", "<font/>");
  // One good entry among three bad ones: "outside" would end at 60 + 8 = 68 in a sheet 64 wide,
  // "nan" has an x that is no number, and the last has no name.
  write("entries.xml", R"(<TextureAtlas imagePath="sheet.png">
      <SubTexture name="ok" x="0" y="0" width="8" height="8"/>
      <SubTexture name="outside" x="60" y="0" width="8" height="8"/>
      <SubTexture name="nan" x="zero" y="0" width="8" height="8"/>
      <SubTexture x="0" y="0" width="8" height="8"/>
    </TextureAtlas>)");
  // The eight signature bytes are those of a real PNG, so a check of the file's start alone would
  // accept it.
  write("corrupt.png", std::string("\x89PNG\r\n\x1a\n garbage that is no image", 34));
  write("empty.png", "");
  EXPECT_EQ(TextureAtlas::fromFile(path("bad.xml")), nullptr);
  EXPECT_EQ(TextureAtlas::fromFile(path("noimage.xml")), nullptr);
  EXPECT_EQ(TextureAtlas::fromFile(path("other.xml")), nullptr);
  EXPECT_EQ(TextureAtlas::fromFile(path("absent.xml")), nullptr);
  // A bad entry costs just itself: the atlas still loads and lists "ok".
  auto entries = TextureAtlas::fromFile(path("entries.xml"));
  ASSERT_NE(entries, nullptr);
  EXPECT_EQ(entries->getNames(), (std::vector<std::string>{"ok"}));

  EXPECT_EQ(Texture::fromFile(path("corrupt.png")), nullptr);
  EXPECT_EQ(Texture::fromFile(path("empty.png")), nullptr);
  EXPECT_EQ(Texture::fromFile(path("absent.png")), nullptr);
  EXPECT_EQ(Texture::fromBytes(nullptr, 0, "nothing"), nullptr);
  EXPECT_NE(Texture::fromFile(path("sheet.png")), nullptr);
  // JPEG goes through the same loader as PNG. It is lossy, so the test compares the size and not
  // the colours.
  SDL_Surface* photo = SDL_CreateRGBSurfaceWithFormat(0, 24, 16, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_FillRect(photo, nullptr, 0xFF808080);
  ASSERT_EQ(IMG_SaveJPG(photo, path("photo.jpg").c_str(), 80), 0);
  SDL_FreeSurface(photo);
  auto jpeg = Texture::fromFile(path("photo.jpg"));
  ASSERT_NE(jpeg, nullptr);
  EXPECT_FLOAT_EQ(jpeg->width(), 24);
  Image blank(nullptr);  // a missing picture shows nothing
  EXPECT_FLOAT_EQ(blank.width(), 0);
}

TEST_F(AtlasFiles, BrokenFontsGiveNothingAndAGoodOneOpensAtAnySize) {
  write("fake.ttf", "not a font at all");
  write("empty.ttf", "");
  EXPECT_EQ(Font::fromFile(path("fake.ttf")), nullptr);
  EXPECT_EQ(Font::fromFile(path("empty.ttf")), nullptr);
  EXPECT_EQ(Font::fromFile(path("absent.ttf")), nullptr);
  // This needs the Lato font installed at this system path; without it the test stops at the next
  // assertion.
  auto lato = Font::fromFile("/usr/share/fonts/truetype/lato/Lato-Regular.ttf");
  ASSERT_NE(lato, nullptr);
  GlyphAtlas* atlas = lato->atlas(0);  // clamped to 1 px
  ASSERT_NE(atlas, nullptr);
  EXPECT_EQ(atlas->pixelSize(), 1);
  // The upper end is clamped like the lower one, so an oversized request still yields an atlas.
  EXPECT_EQ(lato->atlas(100000)->pixelSize(), Font::MAX_PIXEL_SIZE);
}

}  // namespace
}  // namespace fw
