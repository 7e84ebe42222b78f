// What the stage hands a renderer: batches, clips and colours.
#include "framework/display/Painter.h"

#include <gtest/gtest.h>

#include <memory>

#include "framework/display/Image.h"
#include "framework/display/Quad.h"
#include "framework/display/RecordingRenderer.h"
#include "framework/display/Stage.h"

namespace fw {
namespace {

// Each scene is built on a stage, drawn once into a RecordingRenderer and judged by the recorded
// calls, so no pixels are involved. Calls are checked by index, which makes the order of addChild
// part of each expectation. The first scene shows neighbours with the same texture merging into
// one call; the second shows a clip keeping apart quads that could otherwise merge, with the
// stage's scale already applied to clip and vertices.
TEST(PainterTest, NeighboursSharingATextureGoInOneCallAndOffscreenOnesInNone) {
  auto stage = Stage::create(nullptr, 640, 1136, StageFit::Pixels);
  RecordingRenderer renderer(640, 1136);
  stage->setRenderer(&renderer);
  auto sheet = Texture::fromColor(16, 16, 0xFFFFFFFF);
  auto other = Texture::fromColor(16, 16, 0xFFFFFFFF);
  for (int i = 0; i < 10; ++i) {
    auto image = stage->addChild(std::make_shared<Image>(Texture::subTexture(sheet, {0, 0, 8, 8})));
    image->setPosition(i * 10.0f, 0);
  }
  stage->addChild(std::make_shared<Image>(other));
  for (int i = 0; i < 5; ++i) stage->addChild(std::make_shared<Quad>(5, 5, 0x123456));
  auto gone = stage->addChild(std::make_shared<Quad>(5, 5));
  gone->setY(5000);  // below the screen
  stage->draw();
  ASSERT_EQ(renderer.calls().size(), 3u);
  // A picture takes 4 vertices and 6 indices, so the ten cut from one sheet make 40 and 60.
  EXPECT_EQ(renderer.calls()[0].numVertices, 40);
  EXPECT_EQ(renderer.calls()[0].numIndices, 60);
  EXPECT_EQ(renderer.calls()[1].texture, other->source().get());
  EXPECT_EQ(renderer.calls()[2].texture, nullptr);
  // Five quads of 4 vertices make 20; the one at y 5000 would have raised it to 24.
  EXPECT_EQ(renderer.calls()[2].numVertices, 20);
  EXPECT_EQ(stage->lastFrameStats().drawCalls, 3);
}

TEST(PainterTest, ClipsSplitBatchesAndTheContentScaleReachesThePixels) {
  auto stage = Stage::create(nullptr, 320, 568, StageFit::Contain);  // half the design size
  RecordingRenderer renderer(320, 568, true);
  stage->setRenderer(&renderer);
  auto clipped = stage->addChild(std::make_shared<Sprite>());
  clipped->setClipRect(Rect{0, 0, 100, 100});
  clipped->addChild(std::make_shared<Quad>(200, 200, 0xFF0000));
  auto free = stage->addChild(std::make_shared<Quad>(10, 10, 0xFF0000));
  free->setPosition(200, 200);
  stage->draw();
  ASSERT_EQ(renderer.calls().size(), 2u);
  ASSERT_TRUE(renderer.calls()[0].clip.has_value());
  EXPECT_EQ(*renderer.calls()[0].clip, (Rect{0, 0, 50, 50}));
  EXPECT_FALSE(renderer.calls()[1].clip.has_value());
  // Vertex 3 is the corner opposite the origin: (200 + 10) * 0.5 = 105 on both axes.
  const Vertex& corner = renderer.calls()[1].vertices[3];
  EXPECT_FLOAT_EQ(corner.x, 105);
  EXPECT_FLOAT_EQ(corner.y, 105);
}

}  // namespace
}  // namespace fw
