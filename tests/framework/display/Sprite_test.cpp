// Children order and the events of joining and leaving the stage.
#include "framework/display/Sprite.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/display/Quad.h"
#include "framework/display/Stage.h"

namespace fw {
namespace {

std::shared_ptr<Quad> named(const std::string& name) {
  auto q = std::make_shared<Quad>();
  q->setName(name);
  return q;
}

std::string order(const Sprite& s) {
  std::string out;
  for (const auto& child : s.children()) out += child->name();
  return out;
}

TEST(SpriteTest, ChildrenKeepTheirOrderThroughIndexMovesSwapsAndRemovals) {
  Sprite s;
  auto a = s.addChild(named("a"));
  auto b = s.addChild(named("b"));
  auto c = s.addChildAt(named("c"), 0);
  s.addChildAt(named("d"), 99);  // clamped to the top
  EXPECT_EQ(order(s), "cabd");
  EXPECT_EQ(s.getChildIndex(b.get()), 2);
  EXPECT_EQ(s.getChildIndex(nullptr), -1);
  s.setChildIndex(c.get(), 3);
  EXPECT_EQ(order(s), "abdc");
  s.swapChildren(a.get(), c.get());
  EXPECT_EQ(order(s), "cbda");
  s.addChild(b);  // re-adding moves it to the top
  EXPECT_EQ(order(s), "cdab");
  EXPECT_EQ(s.getChildByName("d")->name(), "d");
  EXPECT_EQ(s.getChildAt(-1)->name(), "b");
  s.removeChildren(1, 3);
  EXPECT_EQ(order(s), "cb");
  EXPECT_EQ(a->parent(), nullptr);

  Sprite other;
  other.addChild(c);  // a child changes parents
  EXPECT_EQ(order(s), "b");
  EXPECT_EQ(c->parent(), &other);
}

TEST(SpriteTest, AContainerCannotContainItself) {
  auto outer = std::make_shared<Sprite>();
  auto inner = outer->addChild(std::make_shared<Sprite>());
  inner->addChild(outer);
  outer->addChild(outer);
  EXPECT_EQ(outer->parent(), nullptr);
  EXPECT_EQ(inner->numChildren(), 0);
  EXPECT_EQ(outer->numChildren(), 1);
}

// A view that builds its children when first shown and drops them when removed.
class View : public Sprite {
 public:
  View() {
    addEventListener(ADDED_TO_STAGE, [this](Event&) {
      ++added;
      addChild(named("built"));
    });
    addEventListener(REMOVED_FROM_STAGE, [this](Event&) {
      ++removed;
      sawStageWhenRemoved = stage() != nullptr;
      removeChildren();
    });
  }
  int added = 0, removed = 0;
  bool sawStageWhenRemoved = false;
};

TEST(SpriteTest, StageEventsReachEverySubtreeObjectOnce) {
  auto stage = Stage::create(nullptr);
  auto root = std::make_shared<Sprite>();
  auto view = root->addChild(std::make_shared<View>());
  auto leaf = view->addChild(named("leaf"));
  int leafAdded = 0, leafRemoved = 0;
  leaf->addEventListener(DisplayObject::ADDED_TO_STAGE, [&](Event&) { ++leafAdded; });
  leaf->addEventListener(DisplayObject::REMOVED_FROM_STAGE, [&](Event&) { ++leafRemoved; });
  EXPECT_EQ(view->added, 0);  // no stage yet

  stage->addChild(root);
  EXPECT_EQ(view->added, 1);
  EXPECT_EQ(leafAdded, 1);
  EXPECT_EQ(view->numChildren(), 2);  // leaf and the built child, built once
  EXPECT_EQ(view->getChildByName("built")->stage(), stage.get());

  root->removeFromParent();
  EXPECT_EQ(view->removed, 1);
  EXPECT_EQ(leafRemoved, 1);
  EXPECT_TRUE(view->sawStageWhenRemoved);
  EXPECT_EQ(view->numChildren(), 0);
  EXPECT_EQ(leaf->stage(), nullptr);
  EXPECT_EQ(root->stage(), nullptr);

  stage->addChild(root);  // shown again: built again
  EXPECT_EQ(view->added, 2);
  EXPECT_EQ(view->numChildren(), 1);
}

// Several children put in at once land in their order and each joins the stage as addChildAt
// would have it; a page of a long list comes in this way.
TEST(SpriteTest, ChildrenAddedAtOnceKeepTheirOrderAndEachJoinsTheStage) {
  auto stage = Stage::create(nullptr);
  auto s = stage->addChild(std::make_shared<Sprite>());
  s->addChild(named("x"));
  s->addChild(named("y"));
  Sprite other;
  auto moved = other.addChild(named("b"));
  auto view = std::make_shared<View>();
  view->setName("v");
  s->addChildrenAt({named("a"), moved, view}, 1);
  EXPECT_EQ(order(*s), "xabvy");
  EXPECT_EQ(other.numChildren(), 0);  // it left its old parent
  EXPECT_EQ(moved->parent(), s.get());
  EXPECT_EQ(view->added, 1);  // built once, on the stage
  EXPECT_EQ(view->getChildByName("built")->stage(), stage.get());

  // One that is a child already, or none at all, sends the whole lot the one-by-one way.
  auto again = s->getChildAt(0);
  s->addChildrenAt({named("c"), nullptr, again}, 0);
  EXPECT_EQ(order(*s), "caxbvy");
  s->addChildrenAt({}, 0);
  EXPECT_EQ(order(*s), "caxbvy");
}

TEST(SpriteTest, ADyingStageLeavesItsChildrenUsable) {
  auto child = std::make_shared<Sprite>();
  {
    auto stage = Stage::create(nullptr);
    stage->addChild(child);
  }
  EXPECT_EQ(child->stage(), nullptr);
  EXPECT_EQ(child->parent(), nullptr);
  child->setX(3);  // must not reach the dead stage
}

}  // namespace
}  // namespace fw
